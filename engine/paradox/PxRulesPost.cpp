#include "engine/paradox/PxRulesPost.h"

#include "engine/EngineError.h"
#include "engine/io/TablePath.h"
#include "engine/paradox/PxRules.h"
#include "engine/paradox/PxWriter.h"

#include <cstring>
#include <filesystem>
#include <memory>

namespace engine::paradox {

namespace {

constexpr int MaxDepth = 16;

std::string SameFileKey(const std::string& path) {
    // Only a key: two paths of one file (through links, "..") are one table.
    std::error_code ec;
    const auto canonical =
        std::filesystem::weakly_canonical(RealTablePath(path).value_or(path), ec);
    return ec ? path : canonical.generic_string();
}

// The dependent tables a cascade changes, each in a batch of its own writer
// that commits after the master's change.
class TCascade {
public:
    explicit TCascade(const std::string& originPath) : FOrigin(SameFileKey(originPath)) {}
    ~TCascade() { Rollback(); }
    TCascade(const TCascade&) = delete;
    TCascade& operator=(const TCascade&) = delete;

    // Carries the change of master record `before` (to `after`; null when
    // it is deleted) along `constraint` of `rules` to the dependent records.
    void Carry(const TPxRules& rules, const TPxRefIntegrity& constraint,
               const std::vector<TValue>& before, const std::vector<TValue>* after, int depth) {
        if (depth > MaxDepth)
            throw TEngineError(DBIERR_NOTSUPPORTED,
                               rules.TablePath() + ": cascades reach too deep (a cycle?)");
        TOpen& dep = Open(constraint.OtherTablePath);
        const std::vector<std::byte> oldKey = rules.EncodeFields(before, constraint.ThisFields);
        for (std::uint64_t guard = dep.Writer->RecordCount() + 1; guard > 0; --guard) {
            auto number = Find(*dep.Writer, constraint.OtherFields, oldKey);
            if (!number)
                return;
            std::vector<TValue> depBefore = dep.Writer->Read(*number);
            if (!after) {
                for (const auto& reach : dep.Rules->CheckDependents(depBefore, nullptr))
                    Carry(*dep.Rules, *reach, depBefore, nullptr, depth + 1);
                dep.Writer->Delete(*number);
                continue;
            }
            std::vector<TValue> depAfter = depBefore;
            for (std::size_t i = 0; i < constraint.OtherFields.size(); ++i)
                depAfter[constraint.OtherFields[i] - 1u] = (*after)[constraint.ThisFields[i] - 1u];
            for (const auto& reach : dep.Rules->CheckDependents(depBefore, &depAfter))
                Carry(*dep.Rules, *reach, depBefore, &depAfter, depth + 1);
            dep.Writer->Modify(*number, depAfter);
        }
        throw TEngineError(DBIERR_CORRUPT, dep.Writer->Path() + ": the cascade does not end");
    }

    void Commit() {
        for (auto& o : FOpen)
            o->Writer->CommitBatch();
        FOpen.clear();
    }

    void Rollback() {
        for (auto& o : FOpen) {
            try {
                o->Writer->RollbackBatch();
            } catch (const TEngineError&) {
                // Nothing of the batch reached the disk; the lock goes with the writer.
            }
        }
        FOpen.clear();
    }

private:
    struct TOpen {
        std::string Key;
        std::unique_ptr<TPxWriter> Writer;
        std::unique_ptr<TPxRules> Rules;
    };

    TOpen& Open(const std::string& path) {
        const std::string key = SameFileKey(path);
        // A second writer on the table being posted would wait for its own lock.
        if (key == FOrigin)
            throw TEngineError(DBIERR_NOTSUPPORTED,
                               path + ": a cascade onto the table itself is not supported");
        for (auto& o : FOpen)
            if (o->Key == key)
                return *o;
        auto o = std::make_unique<TOpen>();
        o->Key = key;
        o->Rules = std::make_unique<TPxRules>(TPxRules::ForTable(path));
        o->Writer = TPxWriter::Open(path);
        o->Writer->BeginBatch();
        FOpen.push_back(std::move(o));
        return *FOpen.back();
    }

    // The first record whose fields `numbers` hold `bytes`, as the batch has them.
    static std::optional<std::uint64_t> Find(TPxWriter& writer,
                                             const std::vector<std::uint16_t>& numbers,
                                             const std::vector<std::byte>& bytes) {
        for (std::uint64_t n = 0; n < writer.RecordCount(); ++n) {
            const std::vector<std::byte> record = writer.ReadRecordBytes(n);
            std::size_t at = 0;
            bool same = true;
            for (std::uint16_t f : numbers) {
                const TPxFieldInfo& field = writer.Fields().at(f - 1u);
                same =
                    same && at + field.Size <= bytes.size() &&
                    std::memcmp(record.data() + field.Offset, bytes.data() + at, field.Size) == 0;
                at += field.Size;
            }
            if (same)
                return n;
        }
        return std::nullopt;
    }

    std::string FOrigin;
    // Held by pointer: a nested cascade opens more while outer ones use theirs.
    std::vector<std::unique_ptr<TOpen>> FOpen;
};

// The writer's batch, open from the lock to the commit; given up unless committed.
class TLockedChange {
public:
    explicit TLockedChange(TPxWriter& writer) : FWriter(writer) { FWriter.BeginBatch(); }
    ~TLockedChange() {
        try {
            FWriter.RollbackBatch();
        } catch (const TEngineError&) {
            // Nothing of the batch reached the disk; the next change reloads.
        }
    }
    TLockedChange(const TLockedChange&) = delete;
    TLockedChange& operator=(const TLockedChange&) = delete;
    void Commit() { FWriter.CommitBatch(); }

private:
    TPxWriter& FWriter;
};

} // namespace

std::uint64_t PostInsert(TPxWriter& writer, const TPxRules& rules, std::vector<TValue> values) {
    rules.CheckFields(values);
    rules.CheckMasters(values, nullptr);
    return writer.Insert(values);
}

std::uint64_t PostModify(TPxWriter& writer, const TPxRules& rules, const TRecordFinder& find,
                         std::vector<TValue> values) {
    TLockedChange change(writer);
    const std::uint64_t number = find(writer);
    const std::vector<TValue> before = writer.Read(number);
    rules.CheckFields(values);
    rules.CheckMasters(values, &before);
    TCascade cascade(writer.Path());
    for (const auto& reach : rules.CheckDependents(before, &values))
        cascade.Carry(rules, *reach, before, &values, 0);
    const std::uint64_t moved = writer.Modify(number, values);
    change.Commit();
    cascade.Commit();
    return moved;
}

void PostDelete(TPxWriter& writer, const TPxRules& rules, const TRecordFinder& find) {
    TLockedChange change(writer);
    const std::uint64_t number = find(writer);
    const std::vector<TValue> before = writer.Read(number);
    TCascade cascade(writer.Path());
    for (const auto& reach : rules.CheckDependents(before, nullptr))
        cascade.Carry(rules, *reach, before, nullptr, 0);
    writer.Delete(number);
    change.Commit();
    cascade.Commit();
}

} // namespace engine::paradox
