#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

// The settings the engine reads at start-up. Missing keys keep their defaults.
struct TEngineConfig {
    std::string IniFile; // the settings file read (even when it does not exist)
    std::string LangDriver = "DBWINUS0";
    std::string UserName; // the login name unless the file names one
    std::string NetType = "POSIX";
    std::string NetDir;
    std::string PrivateDir;
    int NetProtocol = 0;
    bool LocalShare = false;
    // What one SQL query may take: its whole run, and SQLite's heap.
    int SqlTimeLimitSeconds = 60;       // SQL TIME LIMIT
    int SqlMemoryLimitMegabytes = 1024; // SQL MEMORY LIMIT
};

// Reads "KEY=VALUE" lines (sections and ';' comments ignored, keys compared
// without regard to case) over the defaults; a missing file gives the defaults.
TEngineConfig ReadEngineConfig(const std::string& path);
// MORKALINE_ENGINE_CONFIG, else $XDG_CONFIG_HOME/morkaline/engine.cfg, else
// $HOME/.config/morkaline/engine.cfg.
std::string DefaultEngineConfigPath();

struct TSessionState {
    std::uint16_t Id = 0;
    std::string Name;
    std::int16_t LockWait = 0; // seconds
    std::string NetDir;
    std::string PrivateDir;
    std::size_t Databases = 0;
    std::size_t Cursors = 0;
};

struct TClientState {
    std::string Name;
    std::string Language;
    std::size_t Sessions = 0;
};

struct TEngineCounters {
    std::uint64_t BufferBytes = 0; // record and block buffers, SQL page caches
    std::uint64_t HeapBytes = 0;   // the process heap in use
    std::size_t Drivers = 0;       // drivers with an open cursor
    std::size_t Clients = 0;
    std::size_t Sessions = 0;
    std::size_t Databases = 0;
    std::size_t Cursors = 0;
};

// The live registry behind the status records. Sessions, databases, cursors
// and buffers enter it through the registration types below, which undo their
// entry when destroyed, so a count can never drift from what is open.
class TEngineState {
public:
    static TEngineState& Instance();

    const TEngineConfig& Config();
    TEngineCounters Counters() const;

    std::uint16_t CurrentSession() const; // 0 when there is none
    void SetCurrentSession(std::uint16_t id);
    std::optional<TSessionState> Session(std::uint16_t id) const;
    void SetSessionSettings(std::uint16_t id, std::int16_t lockWait, const std::string& netDir,
                            const std::string& privateDir);
    std::optional<TClientState> Client() const; // the latest registered client

    // The directory relative table names resolve against; the process's
    // current directory unless one was set.
    std::string WorkingDirectory() const;
    void SetWorkingDirectory(const std::string& dir);

private:
    friend class TSessionRegistration;
    friend class TDatabaseRegistration;
    friend class TCursorRegistration;
    friend class TBufferRegistration;
    friend class TClientRegistration;
    struct TImpl;

    TEngineState();
    ~TEngineState();
    TImpl* FImpl;
};

// One per process that uses the engine (the program, morkaline-db).
class TClientRegistration {
public:
    TClientRegistration(const std::string& name, const std::string& language);
    TClientRegistration(const TClientRegistration&) = delete;
    TClientRegistration& operator=(const TClientRegistration&) = delete;
    ~TClientRegistration();

private:
    std::uint64_t FId;
};

class TSessionRegistration {
public:
    explicit TSessionRegistration(const std::string& name);
    TSessionRegistration(const TSessionRegistration&) = delete;
    TSessionRegistration& operator=(const TSessionRegistration&) = delete;
    ~TSessionRegistration();
    std::uint16_t Id() const { return FId; }

private:
    std::uint16_t FId;
};

// Counted in the given session, or the current one for 0.
class TDatabaseRegistration {
public:
    explicit TDatabaseRegistration(std::uint16_t session = 0);
    TDatabaseRegistration(const TDatabaseRegistration&) = delete;
    TDatabaseRegistration& operator=(const TDatabaseRegistration&) = delete;
    ~TDatabaseRegistration();

private:
    std::uint16_t FSession;
};

// Held by every open cursor. The driver name (szPARADOX, szDBASE) counts the
// driver as loaded while any of its cursors is open; it may be given later,
// once the driver knows it.
class TCursorRegistration {
public:
    explicit TCursorRegistration(const std::string& driver = {});
    TCursorRegistration(const TCursorRegistration&) = delete;
    TCursorRegistration& operator=(const TCursorRegistration&) = delete;
    ~TCursorRegistration();
    void SetDriver(const std::string& driver);

private:
    std::uint16_t FSession;
    std::string FDriver;
};

// Bytes a cursor or cache keeps for records or blocks; Set follows growth.
class TBufferRegistration {
public:
    TBufferRegistration() = default;
    explicit TBufferRegistration(std::uint64_t bytes) { Set(bytes); }
    TBufferRegistration(const TBufferRegistration&) = delete;
    TBufferRegistration& operator=(const TBufferRegistration&) = delete;
    ~TBufferRegistration() { Set(0); }
    void Set(std::uint64_t bytes);

private:
    std::uint64_t FBytes = 0;
};

} // namespace engine
