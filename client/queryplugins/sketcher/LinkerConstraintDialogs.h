#pragma once

// The dialogs that set a linker's bond path length limits and cyclicity.

#include "query/Conditions.h"

#include <QDialog>
#include <QWidget>

#include <boost/shared_ptr.hpp>

class GraphicsLinker;
class QComboBox;
class QSpinBox;

/// Minimum and maximum number of bonds on the direct path (1 to 99), minimum kept at or below
/// the maximum.
class BondPathLengthWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BondPathLengthWidget(QWidget* parent = nullptr);

    /// A new inclusive range from the minimum to the maximum.
    boost::shared_ptr<Conditions::Condition<int>> condition() const;
    /// Shows the linker's length when it is an inclusive range over int; otherwise nothing.
    void setLinker(GraphicsLinker* linker);

private slots:
    void validateFromValueChange(int value);
    void validateToValueChange(int value);

private:
    QSpinBox* m_fromSpinBox = nullptr;
    QSpinBox* m_toSpinBox = nullptr;
};

/// "Set Bond Path Length": the length limits only.
class LinkerLengthDialog : public QDialog
{
public:
    explicit LinkerLengthDialog(QWidget* parent = nullptr);

    BondPathLengthWidget* bondPathLengthWidget() const { return m_bondPathWidget; }

private:
    BondPathLengthWidget* m_bondPathWidget = nullptr;
};

/// "Bond Path Constraints": the length limits and whether the path may use ring bonds.
class LinkerConstraintDialog : public QDialog
{
public:
    explicit LinkerConstraintDialog(QWidget* parent = nullptr);

    /// Length limits and cyclicity of the linker (0 "Any", 2 "No cyclic bonds"; another mode
    /// leaves the choice as it is).
    void setLinker(GraphicsLinker* linker);
    boost::shared_ptr<Conditions::Condition<int>> lengthCondition() const;
    /// 2 for "No cyclic bonds", 0 otherwise.
    int cyclicity() const;

private:
    BondPathLengthWidget* m_bondPathWidget = nullptr;
    QComboBox* m_cyclicityComboBox = nullptr;
};
