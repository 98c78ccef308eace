#pragma once

// The query window's configuration options as check boxes, reported as a map from option key to
// bool. Qt Widgets only.

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QVBoxLayout;

namespace CorvaneQuery {

/// The query window's configuration options as check boxes in two columns, reported as a map
/// from option key to bool.
class OptionsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OptionsWidget(QWidget* parent = nullptr);

    /// Adds a check box; a key given twice gives two boxes.
    void addOption(const QString& display, const QString& key, bool enabled);
    /// Each box's state under its key; the later box wins for a shared key.
    QVariantMap options() const;
    /// Ticks or clears the first box of each key given; other boxes keep their state.
    void setOptions(const QVariantMap& values);

    const QList<QCheckBox*>& optionBoxes() const { return m_optionBoxes; }

private:
    QVBoxLayout* m_verticalLayout = nullptr;
    QGroupBox* m_groupBoxOptions = nullptr;
    QGridLayout* m_optionsLayout = nullptr;
    QList<QCheckBox*> m_optionBoxes;
};

} // namespace CorvaneQuery
