/*
 * Tests of the rules a table carries in its val file: pictures, field checks, and referential
 * integrity with its restrict and cascade rules. The tests that post records first build small
 * tables in a temporary directory and write the checks or constraints, and load them with
 * TPxRules::ForTable after that, since the rules come from what is on disk. Records then go
 * through PostInsert, PostModify and PostDelete, which take an open writer and the rules of its
 * table. A refusal arrives as EPxRuleError, which RuleMessage turns into text, and the outcome is
 * read back through the writer or from the files.
 */
#include "engine/EngineError.h"
#include "engine/paradox/PxCreate.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxIndexReader.h"
#include "engine/paradox/PxRules.h"
#include "engine/paradox/PxRulesPicture.h"
#include "engine/paradox/PxRulesPost.h"
#include "engine/paradox/PxSecondaryWriter.h"
#include "engine/paradox/PxTable.h"
#include "engine/paradox/PxVal.h"
#include "engine/paradox/PxValWriterFile.h"
#include "engine/paradox/PxWriter.h"
#include "engine/paradox/test_pxvalwrite_support.h"
#include "engine/paradox/test_pxwrite_support.h"
#include "engine/test_px_support.h"

#include <map>
#include <random>
#include <set>

using namespace engine;
using namespace engine::paradox;

// The picture has to cover the whole text: "###" takes "123" and refuses both "12" and "1234". A
// match returns the text as the picture shapes it, so the result may differ from the input.
TEST(PxRulesPicture, MatchesAndShapesText) {
    struct TCase {
        const char* Picture;
        const char* Text;
        const char* Result; // nullptr: refused
    };
    // Read together, the cases show the picture language: & raises a letter and ~ lowers it, *3
    // repeats exactly three times and a bare * also accepts none, [ ] is optional, { , } is a
    // choice and ; takes the next character literally. A choice returns the picture's spelling, so
    // "yes" against {Yes,No} becomes "Yes".
    const std::vector<TCase> cases = {
        {"###", "123", "123"},
        {"###", "12a", nullptr},
        {"###", "12", nullptr},
        {"###", "1234", nullptr},
        {"&&", "ab", "AB"},
        {"~?", "Ab", "ab"},
        {"!@", "a1", "A1"},
        {"?", "1", nullptr},
        {"*#", "", ""},
        {"*#", "12345", "12345"},
        {"*#", "12a", nullptr},
        {"*3#", "123", "123"},
        {"*3#", "12", nullptr},
        {"*{&}", "abc", "ABC"},
        {"[#]#", "5", "5"},
        {"[#]#", "55", "55"},
        {"[#]#", "555", nullptr},
        {"{Yes,No}", "yes", "Yes"},
        {"{Yes,No}", "No", "No"},
        {"{Yes,No}", "Maybe", nullptr},
        {"#;#", "1#", "1#"},
        {"#;#", "12", nullptr},
        {"&&-###", "ab-123", "AB-123"},
        {"&&-###", "ab123", nullptr},
        // The telephone picture of a real table.
        {"[(*3{#}) ]*3{#}-*4{#}", "(123) 456-7890", "(123) 456-7890"},
        {"[(*3{#}) ]*3{#}-*4{#}", "456-7890", "456-7890"},
        {"[(*3{#}) ]*3{#}-*4{#}", "(12) 456-7890", nullptr},
        // Greedy repetition gives back what the rest needs.
        {"*#5", "12345", "12345"},
        {"*?[,]*?", "ab", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Picture) + " / " + c.Text);
        auto got = MatchPicture(c.Picture, c.Text);
        if (c.Result) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, c.Result);
        } else {
            // The text after << is evaluated only when the check fails, which is when got holds a
            // value, so the dereference never meets an empty optional.
            EXPECT_FALSE(got.has_value()) << *got;
        }
    }
}

namespace {

// A record known by its number: nobody else writes these tables.
TRecordFinder At(std::uint64_t number) {
    // The number is captured by copy and the writer is ignored, so the finder gives the same
    // position whenever the post calls it. A finder made before an insert, delete or key change
    // may therefore name another record afterwards.
    return [number](TPxWriter&) { return number; };
}

// Creates an empty table and returns its full path. KeyFields is a count taken from the front, so
// the key fields have to lead the list.
std::string MakeTable(const pxtest::TTempDir& dir, const std::string& name,
                      std::vector<TPxFieldShape> fields, std::uint16_t keyFields) {
    TPxTableShape shape;
    shape.Level = 70;
    shape.Fields = std::move(fields);
    shape.KeyFields = keyFields;
    const std::string path = dir / name;
    CreatePxTable(path, shape);
    return path;
}

// Returns the message of the rule that refused f, or an empty string when f went through.
// Exceptions of other types pass on and fail the test, so they are not mistaken for a refusal.
std::string RuleMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const EPxRuleError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(PxRules, FieldChecksRefuseAndShape) {
    pxtest::TTempDir dir;
    const std::string path =
        MakeTable(dir, "ITEMS.DB",
                  {{"Id", 'I', 0}, {"Name", 'A', 20}, {"Price", '$', 0}, {"Code", 'A', 6}}, 1);
    TPxValidity v;
    TPxFieldCheck name;
    // Field numbers count from 1, while the value rows below are indexed from 0: the check on
    // field 4 concerns values[3].
    name.FieldNumber = 2;
    name.Required = true;
    TPxFieldCheck price;
    price.FieldNumber = 3;
    // Both bounds are inclusive: the cases below accept 0 and 99.5 and refuse -0.01 and 100.
    price.Min = pxtest::CheckValue(TValue::Float(0));
    price.Max = pxtest::CheckValue(TValue::Float(99.5));
    price.Default = pxtest::CheckValue(TValue::Float(1));
    TPxFieldCheck code;
    code.FieldNumber = 4;
    code.Picture = "&&-###";
    code.LookupTable = "CODES.DB";
    v.Checks = {name, price, code};
    WriteValFile(path, v);
    // The lookup table: its first field holds the codes allowed.
    const std::string codes = MakeTable(dir, "CODES.DB", {{"Code", 'A', 6}}, 1);
    {
        // The codes are stored in upper case while the rows give "ab-123", which has to be
        // accepted all the same. The inner scope releases the writer before the rules read this
        // table.
        auto w = TPxWriter::Open(codes);
        for (const char* c : {"AB-123", "XY-001"})
            w->Insert({TValue::Text(c)});
    }

    const TPxRules rules = TPxRules::ForTable(path);
    // The name comes in as a TValue, not as text, so that a case can pass a null as well as an
    // empty string; both count as blank for a required field.
    auto row = [](TValue n, double amount, const char* text) {
        return std::vector<TValue>{TValue::Int(1), std::move(n), TValue::Float(amount),
                                   TValue::Text(text)};
    };
    struct TCase {
        const char* What;
        std::vector<TValue> Values;
        const char* Message; // "" = accepted
        // Compared only when the case is refused; accepted cases leave it at 0.
        std::uint16_t Field;
    };
    const std::vector<TCase> cases = {
        {"all good", row(TValue::Text("Nut"), 2, "ab-123"), "", 0},
        {"blank required", row(TValue(), 2, "ab-123"), rulemsg::Required, 2},
        {"empty text required", row(TValue::Text(""), 2, "ab-123"), rulemsg::Required, 2},
        {"at the minimum", row(TValue::Text("Nut"), 0, "ab-123"), "", 0},
        {"below the minimum", row(TValue::Text("Nut"), -0.01, "ab-123"), rulemsg::BelowMinimum, 3},
        {"at the maximum", row(TValue::Text("Nut"), 99.5, "ab-123"), "", 0},
        {"above the maximum", row(TValue::Text("Nut"), 100, "ab-123"), rulemsg::AboveMaximum, 3},
        {"off the picture", row(TValue::Text("Nut"), 2, "ab123"), rulemsg::Picture, 4},
        {"not in the lookup table", row(TValue::Text("Nut"), 2, "ab-124"), rulemsg::NotInLookup, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // CheckFields shapes the values in place, so each case works on a copy and keeps the
        // original for the comparison after a refusal.
        std::vector<TValue> values = c.Values;
        try {
            rules.CheckFields(values);
            // Reached only when nothing was thrown, so a case that expects a message fails here if
            // the rules let it through.
            EXPECT_STREQ(c.Message, "");
            EXPECT_EQ(values[3], TValue::Text("AB-123")); // shaped by the picture
        } catch (const EPxRuleError& e) {
            EXPECT_STREQ(e.what(), c.Message);
            EXPECT_EQ(e.Field(), c.Field);
            EXPECT_EQ(e.Code(), DBIERR_CONSTRAINT);
            EXPECT_EQ(values, c.Values); // a refusal changes nothing
        }
    }
    // Four nulls, one for each field. Only Price has a default, so Name stays null although it is
    // required: filling in defaults does not check the record.
    std::vector<TValue> blank(4);
    rules.ApplyDefaults(blank);
    EXPECT_EQ(blank[2], TValue::Float(1));
    EXPECT_TRUE(blank[1].IsNull());

    // A refused post writes nothing.
    auto w = TPxWriter::Open(path);
    w->SetSync(false);
    // The blank name breaks the required check on field 2, and the record count shows that the
    // refusal came before the insert.
    EXPECT_EQ(RuleMessage([&] { PostInsert(*w, rules, row(TValue(), 2, "ab-123")); }),
              rulemsg::Required);
    EXPECT_EQ(w->RecordCount(), 0u);
    // The post stores the shaped values, not the ones handed in: "xy-001" is read back as
    // "XY-001".
    PostInsert(*w, rules, row(TValue::Text("Nut"), 2, "xy-001"));
    ASSERT_EQ(w->RecordCount(), 1u);
    EXPECT_EQ(w->Read(0)[3], TValue::Text("XY-001"));
}

namespace {

// MASTER(Id I key, Name A10) and DETAIL(Id I key, MId I) joined by
// DETAIL.MId -> MASTER.Id.
struct TPair {
    std::string Master, Detail;
};

// Joins the two tables while they are still empty, so no orphan can refuse the constraint. One
// rule serves for both changes and deletes of the master's key.
TPair MakePair(const pxtest::TTempDir& dir, TPxRiRule rule, bool createIndex = false) {
    TPair p;
    p.Master = MakeTable(dir, "MASTER.DB", {{"Id", 'I', 0}, {"Name", 'A', 10}}, 1);
    p.Detail = MakeTable(dir, "DETAIL.DB", {{"Id", 'I', 0}, {"MId", 'I', 0}}, 1);
    TPxNewConstraint c;
    c.Name = "DetailMaster";
    // Field 2 is MId. The master's side is not named here; it comes out as the master's key, field
    // 1, as the test of both val files checks.
    c.DependentFields = {2};
    c.ModifyRule = c.DeleteRule = rule;
    c.CreateIndex = createIndex;
    AddRefIntegrity(p.Detail, p.Master, c);
    return p;
}

std::vector<TValue> MasterRow(int id) {
    return {TValue::Int(id), TValue::Text("m" + std::to_string(id))};
}
// Without a master the foreign key is null, which the rules treat as a blank key and not as a
// reference to a missing record.
std::vector<TValue> DetailRow(int id, std::optional<int> master) {
    return {TValue::Int(id), master ? TValue::Int(*master) : TValue()};
}

} // namespace

TEST(PxRules, ConstraintIsWrittenOnBothSides) {
    pxtest::TTempDir dir;
    const TPair p = MakePair(dir, TPxRiRule::Cascade, true);
    auto detail = TPxTable::Open(p.Detail);
    auto master = TPxTable::Open(p.Master);
    auto dv = LoadValFile(*detail, p.Detail);
    auto mv = LoadValFile(*master, p.Master);
    // Both files must be there before either is dereferenced below.
    ASSERT_TRUE(dv && mv);
    EXPECT_FALSE(dv->Stale);
    ASSERT_EQ(dv->RefIntegrities.size(), 1u);
    ASSERT_EQ(mv->RefIntegrities.size(), 1u);
    // The two entries mirror each other: the dependent has This {2} and Other {1}, the master This
    // {1} and Other {2}. The name is the same on both sides.
    const auto &d = dv->RefIntegrities[0], &m = mv->RefIntegrities[0];
    EXPECT_EQ(d.Side, TPxRiSide::Dependent);
    EXPECT_EQ(d.OtherTable, "MASTER.DB");
    EXPECT_EQ(d.ThisFields, std::vector<std::uint16_t>{2});
    EXPECT_EQ(d.OtherFields, std::vector<std::uint16_t>{1});
    EXPECT_EQ(d.ModifyRule, TPxRiRule::Cascade);
    EXPECT_EQ(d.DeleteRule, TPxRiRule::Cascade);
    EXPECT_EQ(m.Side, TPxRiSide::Master);
    EXPECT_EQ(m.Name, d.Name);
    EXPECT_EQ(m.OtherTable, "DETAIL.DB");
    EXPECT_EQ(m.ThisFields, d.OtherFields);
    EXPECT_EQ(m.OtherFields, d.ThisFields);
    // The foreign key got its maintained index.
    const TPxIndexSet set = LoadIndexes(*detail);
    const TPxIndexInfo* fk = set.ForFields({2});
    ASSERT_NE(fk, nullptr);
    EXPECT_TRUE(fk->Maintained);

    // A second constraint of the same name is refused; orphans refuse one.
    TPxNewConstraint again;
    again.Name = "DetailMaster";
    again.DependentFields = {2};
    // The first constraint already created the index on MId. Asking for none here keeps a clash
    // over that index from being what throws.
    again.CreateIndex = false;
    EXPECT_THROW(AddRefIntegrity(p.Detail, p.Master, again), TEngineError);
}

// The master table is empty, so a detail pointing at 5 has no master from the start, and a
// constraint over existing records has to check them first.
TEST(PxRules, OrphansRefuseANewConstraint) {
    pxtest::TTempDir dir;
    const std::string master = MakeTable(dir, "M.DB", {{"Id", 'I', 0}}, 1);
    const std::string detail = MakeTable(dir, "D.DB", {{"Id", 'I', 0}, {"MId", 'I', 0}}, 1);
    {
        // The detail is inserted directly through the writer, before there is a constraint to
        // satisfy. The scope releases the writer before AddRefIntegrity works on the table.
        auto w = TPxWriter::Open(detail);
        w->Insert(DetailRow(1, 5));
    }
    TPxNewConstraint c;
    c.Name = "Link";
    c.DependentFields = {2};
    c.CreateIndex = false;
    EXPECT_EQ(RuleMessage([&] { AddRefIntegrity(detail, master, c); }), rulemsg::MasterMissing);
    auto t = TPxTable::Open(master);
    // The refusal must leave no half of the constraint behind, so the master still has no val
    // file.
    EXPECT_FALSE(LoadValFile(*t, master).has_value());
}

TEST(PxRules, RestrictAndCascadeOnPost) {
    for (TPxRiRule rule : {TPxRiRule::Restrict, TPxRiRule::Cascade}) {
        SCOPED_TRACE(rule == TPxRiRule::Cascade ? "cascade" : "restrict");
        pxtest::TTempDir dir;
        const TPair p = MakePair(dir, rule);
        // Each table has its own rules: those of the detail check that a master exists, those of
        // the master look after its dependents.
        const TPxRules mr = TPxRules::ForTable(p.Master), dr = TPxRules::ForTable(p.Detail);
        // Both writers stay open throughout, so posts on the master have to reach the detail table
        // while d holds it open too.
        auto m = TPxWriter::Open(p.Master);
        auto d = TPxWriter::Open(p.Detail);
        m->SetSync(false);
        d->SetSync(false);
        PostInsert(*m, mr, MasterRow(1));
        PostInsert(*m, mr, MasterRow(2));
        EXPECT_EQ(RuleMessage([&] { PostInsert(*d, dr, DetailRow(10, 3)); }),
                  rulemsg::MasterMissing);
        EXPECT_EQ(d->RecordCount(), 0u);
        PostInsert(*d, dr, DetailRow(10, 1));
        PostInsert(*d, dr, DetailRow(11, 1));
        PostInsert(*d, dr, DetailRow(12, std::nullopt)); // a blank key needs no master
        // The foreign key is checked on a change as well as on an insert: record 0 is detail 10,
        // and there is no master 7.
        EXPECT_EQ(RuleMessage([&] { PostModify(*d, dr, At(0), DetailRow(10, 7)); }),
                  rulemsg::MasterMissing);
        // Master 2 has no dependents: its key may change and it may go.
        PostModify(*m, mr, At(1), MasterRow(3));
        // Position 1 still fits after the change of key, because 3 sorts behind the remaining
        // master 1 just as 2 did.
        PostDelete(*m, mr, At(1));
        ASSERT_EQ(m->RecordCount(), 1u);

        // Master 1 is referred to by details 10 and 11, so this change of key from 1 to 5 is where
        // the two rules part.
        const std::string changed = RuleMessage([&] { PostModify(*m, mr, At(0), MasterRow(5)); });
        if (rule == TPxRiRule::Restrict) {
            EXPECT_EQ(changed, rulemsg::HasDependents);
            EXPECT_EQ(m->Read(0)[0], TValue::Int(1));
            EXPECT_EQ(d->Read(0)[1], TValue::Int(1));
            EXPECT_EQ(RuleMessage([&] { PostDelete(*m, mr, At(0)); }), rulemsg::HasDependents);
            EXPECT_EQ(m->RecordCount(), 1u);
            // The restrict run ends here; the checks below describe what a cascade leaves.
            continue;
        }
        EXPECT_EQ(changed, "");
        // Read again from the files, so the cascade must have reached the disk and not just the
        // writers' memory.
        EXPECT_EQ(pxwtest::ValuesOf(p.Master)[0][0], TValue::Int(5));
        auto rows = pxwtest::ValuesOf(p.Detail);
        ASSERT_EQ(rows.size(), 3u);
        // Details 10 and 11 followed their master from 1 to 5. Detail 12 had a blank key and is
        // left as it was.
        EXPECT_EQ(rows[0][1], TValue::Int(5));
        EXPECT_EQ(rows[1][1], TValue::Int(5));
        EXPECT_TRUE(rows[2][1].IsNull());
        PostDelete(*m, mr, At(0));
        EXPECT_TRUE(pxwtest::ValuesOf(p.Master).empty());
        rows = pxwtest::ValuesOf(p.Detail);
        ASSERT_EQ(rows.size(), 1u); // only the record with a blank key stays
        EXPECT_EQ(rows[0][0], TValue::Int(12));
    }
}

// Random inserts, updates and deletes on both tables of the pair, checked
// against a model of what the rules allow; no dependent is ever left
// without its master, under either rule. The foreign key's index is kept
// through it all.
TEST(PxRules, RandomChangesNeverOrphanADependent) {
    for (TPxRiRule rule : {TPxRiRule::Restrict, TPxRiRule::Cascade}) {
        const bool cascade = rule == TPxRiRule::Cascade;
        SCOPED_TRACE(cascade ? "cascade" : "restrict");
        pxtest::TTempDir dir;
        const TPair p = MakePair(dir, rule, true);
        const TPxRules mr = TPxRules::ForTable(p.Master), dr = TPxRules::ForTable(p.Detail);
        auto m = TPxWriter::Open(p.Master);
        auto d = TPxWriter::Open(p.Detail);
        m->SetSync(false);
        d->SetSync(false);
        // The model: the master keys present, and for each detail its master or nullopt for a
        // blank key. It is changed only where the rules should accept the post.
        std::set<int> masters;
        std::map<int, std::optional<int>> details;
        // Fixed seeds, one for each rule, make a failing step come up again at the same number.
        std::mt19937 rng(cascade ? 7 : 11);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        // Looks the position up at the moment of the post, since earlier inserts and deletes shift
        // the records. The dereference needs the key to be in the table, so the callers ask the
        // model first.
        auto number = [&](TPxWriter& w, int id) { return *w.FindKey({TValue::Int(id)}); };
        auto dependents = [&](int master) {
            // An empty optional never equals an int, so details with a blank key are not counted
            // for a master.
            return std::count_if(details.begin(), details.end(),
                                 [&](const auto& e) { return e.second == master; });
        };
        // Count the refusals and the details carried along by a cascade, to prove at the end that
        // both really occurred.
        int refused = 0, carried = 0;
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE(step);
            const int op = pick(6);
            // Keys run from 1 to 30. An operation that does not suit the model, such as inserting
            // a key already there, does nothing in this step.
            const int id = 1 + pick(30);
            if (op == 0 && !masters.count(id)) {
                PostInsert(*m, mr, MasterRow(id));
                masters.insert(id);
            } else if (op == 1 && !details.count(id)) {
                // One insert in eight, on average, has a blank key, which must be accepted
                // whatever masters there are.
                std::optional<int> to = pick(8) == 0 ? std::nullopt : std::optional(1 + pick(30));
                const bool ok = !to || masters.count(*to);
                EXPECT_EQ(RuleMessage([&] { PostInsert(*d, dr, DetailRow(id, to)); }),
                          ok ? "" : rulemsg::MasterMissing);
                if (ok)
                    details[id] = to;
                refused += !ok;
            } else if (op == 2 && details.count(id)) {
                const int to = 1 + pick(30);
                const bool ok = masters.count(to) > 0;
                EXPECT_EQ(
                    RuleMessage([&] { PostModify(*d, dr, At(number(*d, id)), DetailRow(id, to)); }),
                    ok ? "" : rulemsg::MasterMissing);
                if (ok)
                    details[id] = to;
                refused += !ok;
            } else if (op == 3 && masters.count(id)) {
                // The new key lies in 31 to 60, outside the range id is drawn from. A master moved
                // from 4 to 37, say, is not picked again for a change or delete, and its old
                // number is free for a new insert.
                const int to = 31 + pick(30);
                if (masters.count(to))
                    continue;
                const bool ok = cascade || dependents(id) == 0;
                EXPECT_EQ(
                    RuleMessage([&] { PostModify(*m, mr, At(number(*m, id)), MasterRow(to)); }),
                    ok ? "" : rulemsg::HasDependents);
                if (ok) {
                    masters.erase(id);
                    masters.insert(to);
                    // Counted before the loop below rewrites the details; afterwards none would
                    // refer to id.
                    carried += static_cast<int>(dependents(id));
                    for (auto& e : details)
                        if (e.second == id)
                            e.second = to;
                }
                refused += !ok;
            } else if (op == 4 && masters.count(id)) {
                const bool ok = cascade || dependents(id) == 0;
                EXPECT_EQ(RuleMessage([&] { PostDelete(*m, mr, At(number(*m, id))); }),
                          ok ? "" : rulemsg::HasDependents);
                if (ok) {
                    masters.erase(id);
                    // This count also has to come before the erase, which removes the details it
                    // counts.
                    carried += static_cast<int>(dependents(id));
                    std::erase_if(details, [&](const auto& e) { return e.second == id; });
                }
                refused += !ok;
            } else if (op == 5 && details.count(id)) {
                PostDelete(*d, dr, At(number(*d, id)));
                details.erase(id);
            }
            // The tables hold the model, and every key names a master.
            if (step % 20 == 19 || step == 399) {
                // The files are compared at steps 19, 39 and so on up to 399, not after each post,
                // since this reads both tables in full.
                std::set<int> onDisk;
                for (const auto& row : pxwtest::ValuesOf(p.Master))
                    onDisk.insert(static_cast<int>(row[0].AsInt()));
                ASSERT_EQ(onDisk, masters);
                const auto rows = pxwtest::ValuesOf(p.Detail);
                ASSERT_EQ(rows.size(), details.size());
                for (const auto& row : rows) {
                    const int did = static_cast<int>(row[0].AsInt());
                    ASSERT_TRUE(details.count(did));
                    if (row[1].IsNull()) {
                        EXPECT_FALSE(details[did].has_value());
                        continue;
                    }
                    const int mid = static_cast<int>(row[1].AsInt());
                    EXPECT_EQ(details[did], mid);
                    EXPECT_TRUE(onDisk.count(mid)) << "detail " << did << " lost master " << mid;
                }
            }
        }
        // Without a refusal the run would have tested only the easy half of the rules.
        EXPECT_GT(refused, 0);
        if (cascade) {
            // Under restrict a master's change is accepted only with no dependents, so carried
            // stays 0 and is not checked there.
            EXPECT_GT(carried, 0);
        }
        // The writers are released first, so that the index is judged by what is left in the
        // files.
        m.reset();
        d.reset();
        auto table = TPxTable::Open(p.Detail);
        const TPxIndexSet set = LoadIndexes(*table);
        ASSERT_NE(set.ForFields({2}), nullptr);
        // The reader takes the order from the index file only if that file still fits the table,
        // so this fails if a post or a cascade left the index behind.
        EXPECT_TRUE(TPxIndexReader(*table, *set.ForFields({2})).OrderFromIndexFile());
    }
}

// A cascade goes on through a dependent whose key is the foreign key:
// TOP.Id -> MID.Id (MID's key) -> LEAF.MidId.
TEST(PxRules, CascadeCarriesThroughAChain) {
    pxtest::TTempDir dir;
    const std::string top = MakeTable(dir, "TOP.DB", {{"Id", 'I', 0}}, 1);
    const std::string mid = MakeTable(dir, "MID.DB", {{"Id", 'I', 0}, {"Note", 'A', 5}}, 1);
    const std::string leaf = MakeTable(dir, "LEAF.DB", {{"Id", 'I', 0}, {"MidId", 'I', 0}}, 1);
    // One description serves for both constraints; only the name and the dependent field change
    // between the calls.
    TPxNewConstraint c;
    c.ModifyRule = c.DeleteRule = TPxRiRule::Cascade;
    c.CreateIndex = false;
    c.Name = "MidTop";
    c.DependentFields = {1};
    AddRefIntegrity(mid, top, c);
    c.Name = "LeafMid";
    c.DependentFields = {2};
    AddRefIntegrity(leaf, mid, c);
    // Loaded after both constraints are written, because MID is the dependent in one and the
    // master in the other.
    const TPxRules tr = TPxRules::ForTable(top), mr = TPxRules::ForTable(mid),
                   lr = TPxRules::ForTable(leaf);
    {
        auto t = TPxWriter::Open(top);
        auto m = TPxWriter::Open(mid);
        auto l = TPxWriter::Open(leaf);
        // The records go in from the top down, as each one needs its master to be there already.
        PostInsert(*t, tr, {TValue::Int(1)});
        PostInsert(*m, mr, {TValue::Int(1), TValue::Text("a")});
        PostInsert(*l, lr, {TValue::Int(7), TValue::Int(1)});
        // Changing TOP.Id from 1 to 2 changes MID's key, and that change must in turn be treated
        // as a master's change, so LEAF.MidId becomes 2 as well.
        PostModify(*t, tr, At(0), {TValue::Int(2)});
    }
    EXPECT_EQ(pxwtest::ValuesOf(mid)[0][0], TValue::Int(2));
    EXPECT_EQ(pxwtest::ValuesOf(leaf)[0][1], TValue::Int(2));
    {
        auto t = TPxWriter::Open(top);
        // Deleting the single top record has to empty both tables below it, through MID to LEAF.
        PostDelete(*t, tr, At(0));
    }
    EXPECT_TRUE(pxwtest::ValuesOf(mid).empty());
    EXPECT_TRUE(pxwtest::ValuesOf(leaf).empty());
}
