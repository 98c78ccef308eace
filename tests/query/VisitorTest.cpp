#include "query/Visitor.h"

#include <gtest/gtest.h>

namespace {

struct Probe
{
};

// Shaped like a constraint visitor interface: no base, one visit.
class ProbeVisitor
{
public:
    virtual void visit(const Probe& probe) = 0;

protected:
    ~ProbeVisitor() = default;
};

class CountingVisitor : public corvane::Visitor, public ProbeVisitor
{
public:
    void visit(const Probe&) override { ++visits; }
    int visits = 0;
};

class EmptyVisitor : public corvane::Visitor
{
};

// What accept does: cross-cast to the interface, visit when implemented, else nothing.
void accept(const Probe& probe, corvane::Visitor& visitor)
{
    if (auto* probeVisitor = dynamic_cast<ProbeVisitor*>(&visitor)) {
        probeVisitor->visit(probe);
    }
}

TEST(VisitorTest, AcceptReachesOnlyImplementedInterfaces)
{
    CountingVisitor counting;
    EmptyVisitor empty;
    accept(Probe{}, counting);
    accept(Probe{}, empty);
    EXPECT_EQ(counting.visits, 1);
}

} // namespace
