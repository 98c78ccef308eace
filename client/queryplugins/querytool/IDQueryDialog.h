#pragma once

// The ID query dialog: a list of identifiers, one per line, optionally with an aggregation
// level. Qt Widgets over querybuilder's aggregation selector.

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QPlainTextEdit;
class QVBoxLayout;

namespace CorvaneQuery {
class AggregateSelector;
}

/// Asks for a list of identifiers, one per line, optionally with an aggregation level.
class IDQueryDialog : public QDialog
{
    Q_OBJECT

public:
    /// Without an aggregation selector.
    explicit IDQueryDialog(QWidget* parent = nullptr);
    /// With an aggregation selector when `aggregate` is true.
    explicit IDQueryDialog(bool aggregate, QWidget* parent = nullptr);
    ~IDQueryDialog() override;

    CorvaneQuery::AggregateSelector* aggregateSelector() const { return m_aggregateSelector; }

public slots:
    /// Runs the dialog modally; true after OK.
    bool run();
    /// The non-empty lines of the edit, then the level when there is a selector.
    QStringList selectedQuery() const;
    /// Shows the identifiers one per line; with a selector the last element is the level.
    void setCurrentIDs(QStringList ids);

private:
    QVBoxLayout* m_centralLayout = nullptr;
    QPlainTextEdit* m_idsEdit = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    CorvaneQuery::AggregateSelector* m_aggregateSelector = nullptr;
};
