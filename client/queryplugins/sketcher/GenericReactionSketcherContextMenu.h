#pragma once

// The reaction sketcher's background menu: copy or save a picture, copy or paste SMIRKS, paste
// RXN text or load an RXN file. It only emits; the sketcher does the work.

#include <QMenu>

class QAction;

class GenericReactionSketcherContextMenu : public QMenu
{
    Q_OBJECT

public:
    explicit GenericReactionSketcherContextMenu(QWidget* parent = nullptr);

    /// Shows or hides "Paste RXN" and "Load RXN File" together.
    void setRxnActionsVisible(bool visible);

    QAction* copyImageAction() const { return m_copyImage; }
    QAction* saveImageAction() const { return m_saveImage; }
    QAction* copySmirksAction() const { return m_copySmirks; }
    QAction* pasteSmirksAction() const { return m_pasteSmirks; }
    QAction* pasteRxnAction() const { return m_pasteRxn; }
    QAction* loadRxnAction() const { return m_loadRxn; }

signals:
    void copyImage();
    void saveImage();
    void copySmirks();
    void pasteSmirks();
    void pasteRxn();
    void loadRxn();

private:
    QAction* m_copyImage = nullptr;
    QAction* m_saveImage = nullptr;
    QAction* m_copySmirks = nullptr;
    QAction* m_pasteSmirks = nullptr;
    QAction* m_pasteRxn = nullptr;
    QAction* m_loadRxn = nullptr;
};
