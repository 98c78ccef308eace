#pragma once

// One gesture, one undo step: the diagram is stored when the edit begins and the stored state is
// pushed on the view's history when the edit is committed, once the gesture really changed the
// structure. An edit that ends without a commit pushes nothing.

#include "canvas/ChemicalDiagramWidget.h"

#include <QPointer>

class DiagramEdit
{
public:
    /// Stores the diagram as it is now.
    explicit DiagramEdit(ChemicalDiagramWidget* view) : m_view(view)
    {
        if (m_view)
            m_view->beginStep();
    }
    DiagramEdit(const DiagramEdit&) = delete;
    DiagramEdit& operator=(const DiagramEdit&) = delete;

    /// Pushes the stored state; later commits push nothing.
    void commit()
    {
        if (!m_view || m_committed)
            return;
        m_committed = true;
        m_view->commitStep();
    }
    bool isCommitted() const { return m_committed; }

private:
    QPointer<ChemicalDiagramWidget> m_view;
    bool m_committed = false;
};
