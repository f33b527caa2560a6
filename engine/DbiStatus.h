#pragma once

// The engine's status records and the operations that fill them from the
// engine's live state (EngineState.h). Like every Dbi operation they return 0
// on success and leave the record untouched on failure.

#include "engine/Dbi.h"

namespace engine {

// Interface level of the records and operations a client is built against.
constexpr UINT16 kDbiInterfaceLevel = 110;

struct SYSVersion {
    UINT16 iVersion; // major * 100 + minor * 10
    UINT16 iIntfLevel;
    DBIDATE dateVer; // build date: day 1 = 1 January of year 1
    DBITIME timeVer; // build time: milliseconds since midnight
    char szVersion[20];
};

struct SYSConfig {
    BOOL16 bLocalShare;
    UINT16 iNetProtocol;
    BOOL16 bNetShare;
    DBINAME szNetType;
    DBIUSERNAME szUserName;
    DBIPATH szIniFile;
    DBINAME szLangDriver;
};

struct SYSInfo {
    UINT16 iBufferSpace; // kilobytes
    UINT16 iHeapSpace;   // kilobytes
    UINT16 iDrivers;
    UINT16 iClients;
    UINT16 iSessions;
    UINT16 iDatabases;
    UINT16 iCursors;
};

struct CLIENTInfo {
    DBINAME szName;
    UINT16 iSessions;
    DBIPATH szWorkDir;
    DBINAME szLang;
};

struct SESInfo {
    UINT16 iSession;
    DBINAME szName;
    UINT16 iDatabases;
    UINT16 iCursors;
    INT16 iLockWait; // seconds
    DBIPATH szNetDir;
    DBIPATH szPrivDir;
};

DBIResult DbiGetSysVersion(SYSVersion& version);
DBIResult DbiGetSysConfig(SYSConfig& config);
DBIResult DbiGetSysInfo(SYSInfo& info);
// Fails with DBIERR_INVALIDHNDL while no client has registered.
DBIResult DbiGetClientInfo(CLIENTInfo& info);
// The current session; DBIERR_INVALIDHNDL while there is none.
DBIResult DbiGetSesInfo(SESInfo& info);

} // namespace engine
