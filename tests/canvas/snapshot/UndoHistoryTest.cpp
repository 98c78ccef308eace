// The undo history on its own: entries, index, the stored state and the live state, no scene.

#include "canvas/DiagramHistory.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// The calls a script can make. Store, Commit and Clear work on the pending state through
// storePending, pushPending and clearPending, while Push, Undo and Redo act on the entries
// directly.
enum class Op
{
    Store,
    Clear,
    Commit,
    Push,
    Undo,
    Redo
};

// One scripted call together with what must hold right after it returns, so a row can be checked
// without knowing the rows that follow.
struct Action
{
    Op op;
    /// The state stored or pushed, or for an undo the diagram shown.
    const char* state;
    /// The entry an undo or a redo restores, nullptr when nothing happens.
    const char* restores;
    // Entries held after the call, including the live state that an undo appends.
    int size;
    // The entry that undo and redo move from: -1 while there are no entries, the last entry right
    // after a push.
    int index;
    /// Counted over the whole case.
    int stepsTaken;
    // How often undo has asked for the live state so far. It must not rise when there is no
    // history or when the live state is already stored.
    int liveReads;
};

// A named script that runs from an empty history.
struct Case
{
    const char* name;
    std::vector<Action> actions;
};

// Checks size, index and both counters after every action, so a correct end cannot hide a wrong
// step. In the first case the push gives size 1 and index 0. Undo then appends the live "after" as
// entry 1 and restores entry 0, and redo moves to entry 1. The second redo has nowhere further to
// go and hands back "after" again.
TEST(UndoHistoryTest, StepsFollowTheHistoryRules)
{
    // Redo ends in two ways: straight after a push it returns nothing, as no later entry exists,
    // while at the newest entry after an undo it returns that entry again. A push after an undo
    // keeps the later entries: with "before A" and "after A" stored and the index at 0, pushing
    // "before B" gives size 3 and index 2, so later undos pass back through "after A".
    const std::vector<Case> cases = {
        {"push, undo, redo",
         {{Op::Push, "before", nullptr, 1, 0, 1, 0},
          {Op::Undo, "after", "before", 2, 0, 1, 1},
          {Op::Redo, "", "after", 2, 1, 1, 1},
          {Op::Redo, "", "after", 2, 1, 1, 1}}},
        {"undo with no history",
         {{Op::Undo, "shown", nullptr, 0, -1, 0, 0}, {Op::Redo, "", nullptr, 0, -1, 0, 0}}},
        {"undo at the oldest entry",
         {{Op::Push, "before", nullptr, 1, 0, 1, 0},
          {Op::Undo, "after", "before", 2, 0, 1, 1},
          {Op::Undo, "before", "before", 2, 0, 1, 1},
          {Op::Undo, "before", "before", 2, 0, 1, 1}}},
        {"redo after a push",
         {{Op::Push, "before A", nullptr, 1, 0, 1, 0},
          {Op::Redo, "", nullptr, 1, 0, 1, 0},
          {Op::Undo, "after A", "before A", 2, 0, 1, 1},
          {Op::Push, "before B", nullptr, 3, 2, 2, 1},
          {Op::Redo, "", nullptr, 3, 2, 2, 1}}},
        {"an edit after an undo is appended",
         {{Op::Push, "before A", nullptr, 1, 0, 1, 0},
          {Op::Undo, "after A", "before A", 2, 0, 1, 1},
          {Op::Push, "before B", nullptr, 3, 2, 2, 1},
          {Op::Undo, "after B", "before B", 4, 2, 2, 2},
          {Op::Undo, "before B", "after A", 4, 1, 2, 2},
          {Op::Undo, "after A", "before A", 4, 0, 2, 2},
          {Op::Redo, "", "after A", 4, 1, 2, 2},
          {Op::Redo, "", "before B", 4, 2, 2, 2},
          {Op::Redo, "", "after B", 4, 3, 2, 2}}},
        {"commit without begin",
         {{Op::Commit, "", nullptr, 0, -1, 0, 0},
          {Op::Store, "before", nullptr, 0, -1, 0, 0},
          {Op::Clear, "", nullptr, 0, -1, 0, 0},
          {Op::Commit, "", nullptr, 0, -1, 0, 0},
          {Op::Undo, "shown", nullptr, 0, -1, 0, 0}}},
        {"double commit",
         {{Op::Store, "before", nullptr, 0, -1, 0, 0},
          {Op::Commit, "", nullptr, 1, 0, 1, 0},
          {Op::Commit, "", nullptr, 1, 0, 1, 0},
          {Op::Undo, "after", "before", 2, 0, 1, 1}}},
        {"a new begin replaces the stored state",
         {{Op::Store, "first", nullptr, 0, -1, 0, 0},
          {Op::Store, "second", nullptr, 0, -1, 0, 0},
          {Op::Commit, "", nullptr, 1, 0, 1, 0},
          {Op::Undo, "after", "second", 2, 0, 1, 1}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DiagramHistory history;
        // Rises for a push, or for a commit with something pending. Storing, undoing and redoing
        // leave it alone, even when undo appends the live state.
        int stepsTaken = 0;
        int liveReads = 0;
        history.setStepTaken([&stepsTaken] { ++stepsTaken; });
        for (std::size_t at = 0; at < testCase.actions.size(); ++at) {
            const Action& action = testCase.actions[at];
            SCOPED_TRACE(testing::Message() << "action " << at);
            const QByteArray state(action.state);
            std::optional<QByteArray> restored;
            switch (action.op) {
            case Op::Store:
                history.storePending(state);
                break;
            case Op::Clear:
                history.clearPending();
                break;
            case Op::Commit:
                history.pushPending();
                break;
            case Op::Push:
                history.push(state);
                break;
            case Op::Undo:
                // Undo takes a function instead of the bytes, so reading the live state can be
                // counted. In these scripts it is needed only by the first undo after a push.
                restored = history.undo([&] {
                    ++liveReads;
                    return state;
                });
                break;
            case Op::Redo:
                restored = history.redo();
                break;
            }
            // Calls other than undo and redo leave the optional empty, so their rows hold nullptr.
            // The condition below keeps a mismatch from reading an empty optional or building a
            // string from nullptr.
            EXPECT_EQ(restored.has_value(), action.restores != nullptr);
            if (restored && action.restores) {
                EXPECT_EQ(restored->toStdString(), std::string(action.restores));
            }
            EXPECT_EQ(history.size(), action.size);
            EXPECT_EQ(history.index(), action.index);
            EXPECT_EQ(stepsTaken, action.stepsTaken);
            EXPECT_EQ(liveReads, action.liveReads);
        }
    }
}

// The state an owner keeps beside the snapshots is taken when each entry's snapshot is handed in
// or made, and stays with that entry through undo, redo and later pushes.
TEST(UndoHistoryTest, SideStateStaysWithItsEntry)
{
    DiagramHistory history;
    EXPECT_FALSE(history.sideState(0).isValid()) << "no entry";
    // Entry 0 is pushed before any side state function is set, so the entries that carry a state
    // start at index 1.
    history.push("without owner");
    EXPECT_FALSE(history.sideState(0).isValid()) << "no state taken";

    int side = 0;
    // The function reads side by reference when it is called. Giving side a new number before each
    // step therefore shows which call took the state.
    history.setSideState([&side] { return QVariant(side); });
    const auto live = [] {
        return QByteArray("live");
    };
    const auto sideAtIndex = [&history] {
        return history.sideState(history.index()).toInt();
    };

    side = 1;
    history.storePending("begun");
    side = 2;
    history.pushPending();
    EXPECT_EQ(history.sideState(1).toInt(), 1) << "taken when the edit began";

    side = 3;
    history.storePending("replaced");
    side = 4;
    history.storePending("begun again");
    // Clearing after two stores must leave nothing behind, neither "begun again" nor the earlier
    // "replaced", so the commit that follows adds no entry.
    history.clearPending();
    history.pushPending();
    EXPECT_EQ(history.size(), 2) << "nothing pending";

    side = 5;
    history.push("pushed");
    side = 6;
    // Entry 2 was pushed with 5. This undo appends the live snapshot as entry 3 with 6 and shows
    // entry 2.
    ASSERT_TRUE(history.undo(live));
    EXPECT_EQ(history.size(), 4);
    EXPECT_EQ(history.sideState(3).toInt(), 6) << "the live state's, taken by the first undo";
    EXPECT_EQ(sideAtIndex(), 5);
    ASSERT_TRUE(history.undo(live));
    EXPECT_EQ(sideAtIndex(), 1);
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(sideAtIndex(), 5);
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(sideAtIndex(), 6);

    // An edit after undo: its entry keeps the state of the moment it was pushed.
    ASSERT_TRUE(history.undo(live));
    side = 7;
    history.push("after undo");
    EXPECT_EQ(sideAtIndex(), 7);
    side = 8;
    ASSERT_TRUE(history.undo(live));
    EXPECT_EQ(history.sideState(history.size() - 1).toInt(), 8);
    EXPECT_EQ(sideAtIndex(), 7);
}

// The history holds a bounded number of bytes: past the budget the oldest entries go, never the
// one undo and redo move from nor a later one, and undo then stops at the oldest kept.
TEST(UndoHistoryTest, TheOldestEntriesGoOnceTheBudgetIsPassed)
{
    // Every snapshot is 4 bytes. With a budget of 10, three pushes make 12 bytes, so the oldest
    // goes and 8 remain. The first undo appends "live", which makes 12 again, so "2222" goes too
    // and undo can show only "3333". With a budget of 2 the single entry stays, because undo moves
    // from it.
    const struct
    {
        const char* name;
        qsizetype budget;
        std::vector<const char*> pushes;
        int size;
        int index;
        qsizetype storedBytes;
        /// What undo shows, step by step, until it stops at the oldest kept entry.
        std::vector<const char*> undone;
        const char* redone;
    } cases[] = {
        {"within the budget",
         100,
         {"1111", "2222", "3333"},
         3,
         2,
         12,
         {"3333", "2222", "1111", "1111"},
         "2222"},
        {"past it", 10, {"1111", "2222", "3333"}, 2, 1, 8, {"3333", "3333"}, "live"},
        {"one entry larger than the budget stays", 2, {"1111"}, 1, 0, 4, {"1111", "1111"}, "live"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiagramHistory history;
        history.setByteBudget(c.budget);
        for (const char* push : c.pushes)
            history.push(push);
        EXPECT_EQ(history.size(), c.size);
        EXPECT_EQ(history.index(), c.index);
        EXPECT_EQ(history.storedBytes(), c.storedBytes);
        for (const char* shown : c.undone) {
            const std::optional<QByteArray> restored =
                history.undo([] { return QByteArray("live"); });
            ASSERT_TRUE(restored);
            EXPECT_EQ(restored->toStdString(), shown);
            // The shown entry and the live state after it both have to stay, so 8 bytes can be
            // held even under a smaller budget.
            EXPECT_LE(history.storedBytes(), std::max<qsizetype>(c.budget, 8));
        }
        const std::optional<QByteArray> redone = history.redo();
        ASSERT_TRUE(redone);
        EXPECT_EQ(redone->toStdString(), c.redone);
    }

    // A lower budget lets the oldest go at once; the shown entry keeps its place.
    DiagramHistory history;
    for (const char* push : {"1111", "2222", "3333", "4444"})
        history.push(push);
    ASSERT_TRUE(history.undo([] { return QByteArray("5555"); }));
    ASSERT_TRUE(history.undo([] { return QByteArray(); }));
    EXPECT_EQ(history.index(), 2);
    // Five entries hold 20 bytes. Dropping the two before the index leaves 12, still above 9, but
    // the next in line is the shown entry, so trimming stops there and its index goes from 2 to 0.
    history.setByteBudget(9);
    EXPECT_EQ(history.size(), 3);
    EXPECT_EQ(history.index(), 0);
    // Redo must not trim, although 12 bytes are held against a budget of 9: otherwise "3333" would
    // be gone when the undos below step back to it.
    EXPECT_EQ(history.redo()->toStdString(), "4444");
    EXPECT_EQ(history.redo()->toStdString(), "5555");
    EXPECT_EQ(history.undo([] { return QByteArray(); })->toStdString(), "4444");
    EXPECT_EQ(history.undo([] { return QByteArray(); })->toStdString(), "3333");
    EXPECT_EQ(history.undo([] { return QByteArray(); })->toStdString(), "3333");
}

} // namespace
