#pragma once

// The criterion editor of STRUCTURE and PREDEFINED criteria: match type and similarity, and the
// structure drawn in the molecule or query sketcher or picked from the SMARTS hierarchy. Qt
// Widgets over QueryEditor and the sketchers, with molfiles and smarts for the written text.

#include "querybuilder/QueryEditor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class ChemistrySketcherWidget;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class QStackedWidget;
class QuerySketcherWidget;
class SmartsHierarchySelectionWidget;

namespace QueryDisplay {

/// Edits a STRUCTURE or PREDEFINED criterion: a match type, a similarity threshold, and the
/// structure drawn in the molecule sketcher (page 0) or the query sketcher (page 1), or picked
/// from the SMARTS hierarchy (page 2).
class StructureQueryWidget : public QueryEditor
{
    Q_OBJECT

public:
    /// An empty operator list allows every operator.
    StructureQueryWidget(CorvaneQuery::QueryItem* criterion, bool smartsEnabled,
                         const QString& structureQueryOutput,
                         const std::vector<int>& supportedOperators, QWidget* parent = nullptr);
    ~StructureQueryWidget() override;

    /// Counts from the next change of match type, load or save; nothing is shown again.
    void setSmartsEnabled(bool enabled) { m_smartsEnabled = enabled; }
    bool smartsEnabled() const { return m_smartsEnabled; }

    /// The structure as query text for the operator: SMILES, SMARTS or the checked entries'
    /// names; Base64 of an SD record or query molfile with `molfile`.
    QString queryText(int queryOperator, bool molfile) const;
    /// Shows the text in the sketcher of the operator.
    void setQueryText(const QString& text, int queryOperator);
    /// Offers the choices that the source supports and selects the operator's entry.
    void setMatchTypes(const QList<CorvaneQuery::OperatorChoice>& choices, int queryOperator);
    /// (text, operator, threshold, "SMARTS" or "PREDEFINED"[, Base64 molfile]) after a save.
    QStringList queryParts();
    void setQueryParts(const QStringList& parts);
    void loadCriterion();

    ChemistrySketcherWidget* moleculeSketcher() const { return m_moleculeSketcher; }
    QuerySketcherWidget* querySketcher() const { return m_querySketcher; }
    SmartsHierarchySelectionWidget* hierarchySelection() const { return m_hierarchySelection; }
    bool predefinedAvailable() const { return m_predefinedAvailable; }

    /// Also a step of either drawing's undo history counts as a change.
    bool edited() const override;

public slots:
    void saveQuery() override;
    void queryModeChanged(int index);
    void switchToPredefinedSelector();
    void switchToUserDefinedSelector();

private:
    void buildForm();
    void applyPageRule(int queryOperator);
    bool usesQuerySketcher(int queryOperator) const;
    /// The drawing shows the text just handed to it: until either sketcher is edited, or the
    /// match type changes, saving writes that text again rather than the drawing's own.
    void markLoaded(const QString& text, int queryOperator);
    bool drawingAsLoaded(int queryOperator) const;
    std::array<int, 4> histories() const;
    /// The data revisions of the two drawings: layout steps such as Clean leave them.
    std::array<std::uint64_t, 2> dataRevisions() const;
    /// Shows the drawing of the page being left on the page of the new match type.
    void carryDrawing(int fromPage);
    /// Shows the text in the sketcher; false when it does not read.
    bool showInMoleculeSketcher(const QString& text);
    /// `textMeansDrawing`, when given, tells whether the text read as SMARTS finds what was drawn.
    bool showInQuerySketcher(const QString& text, bool* textMeansDrawing = nullptr);

    QComboBox* m_modeComboBox = nullptr;
    QLabel* m_similarityLabel = nullptr;
    QDoubleSpinBox* m_similaritySpinBox = nullptr;
    QRadioButton* m_userDefinedRadioButton = nullptr;
    QRadioButton* m_libraryRadioButton = nullptr;
    QWidget* m_centralWidget = nullptr;
    ChemistrySketcherWidget* m_moleculeSketcher = nullptr;
    QuerySketcherWidget* m_querySketcher = nullptr;
    QStackedWidget* m_pages = nullptr;
    bool m_smartsEnabled = false;
    QString m_structureQueryOutput;
    SmartsHierarchySelectionWidget* m_hierarchySelection = nullptr;
    std::vector<int> m_supportedOperators;
    bool m_predefinedAvailable = false;
    bool m_fillingMatchTypes = false;
    /// The structure text the drawing was loaded from, its match type, and the data revisions
    /// of the two drawings right after the load.
    std::optional<QString> m_loadedText;
    int m_loadedOperator = 0;
    std::array<std::uint64_t, 2> m_loadedRevisions{};
    /// The undo histories of the two sketchers once the editor was built and loaded.
    std::array<int, 4> m_openedHistories{};
};

/// The criterion (and each alternative of a composite one) as its structure editor would save
/// it for a source with these settings, without showing the editor: a stored structure is
/// written again as the source reads structures (SMARTS or SMILES, with or without a Base64
/// molfile). Criteria that are no drawn structure, have no structure text, or have a match
/// type the source does not offer are left as they are.
void writeStructureCriterion(CorvaneQuery::QueryItem& criterion, bool smartsEnabled,
                             const QString& structureQueryOutput,
                             const std::vector<int>& supportedOperators);

} // namespace QueryDisplay
