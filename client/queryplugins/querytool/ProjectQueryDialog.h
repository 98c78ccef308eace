#pragma once

// The project query dialog: one project of a given list and an aggregation level, returned as
// "project/level". Qt Widgets over querybuilder's aggregation selector.

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QDialogButtonBox;
class QVBoxLayout;

namespace CorvaneQuery {
class AggregateSelector;
}

/// Asks for one project of a given list and an aggregation level, returned as "project/level".
class ProjectQueryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProjectQueryDialog(QWidget* parent = nullptr);
    ~ProjectQueryDialog() override;

    CorvaneQuery::AggregateSelector* aggregateSelector() const { return m_aggregateSelector; }

public slots:
    /// Runs the dialog modally; true after OK.
    bool run();
    /// Replaces the projects offered.
    void addProjects(QStringList projects);
    QString selectedProject() const;
    /// Takes "project/level"; any other number of "/" changes nothing.
    void setProject(QString project);

private:
    QVBoxLayout* m_centralLayout = nullptr;
    QComboBox* m_projectComboBox = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    CorvaneQuery::AggregateSelector* m_aggregateSelector = nullptr;
};
