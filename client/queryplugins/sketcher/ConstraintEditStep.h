#pragma once

// One menu choice, one undo step: while a ConstraintEditStep lives, the constraint edits made on
// a view record one undo step between them, however many edits the choice makes.

class ChemicalDiagramWidget;

class ConstraintEditStep
{
public:
    ConstraintEditStep();
    ~ConstraintEditStep();
    ConstraintEditStep(const ConstraintEditStep&) = delete;
    ConstraintEditStep& operator=(const ConstraintEditStep&) = delete;
};

/// Records the undo step of a constraint edit on the view, unless the open ConstraintEditStep
/// recorded one already.
void recordConstraintEditStep(ChemicalDiagramWidget* view);
