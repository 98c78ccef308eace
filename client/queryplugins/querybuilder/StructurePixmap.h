#pragma once

// Structure texts (SMILES, SMARTS, molfile) read, laid out once and drawn into pictures of any
// size, with a small store of the texts read last. Qt Gui over molfiles, smarts and the canvas's
// renderer; GUI thread only.

#include <QPixmap>
#include <QSize>
#include <QString>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class SubstructureSearchQuery;

namespace corvane {
class Molecule;
} // namespace corvane

/// A SMILES, SMARTS or molfile text read and laid out once; its pictures of any size are drawn
/// from that layout without laying the structure out again.
class StructureDrawing
{
public:
    StructureDrawing() = default;
    /// Never throws; a text that reads as none of the kinds gives a null drawing.
    explicit StructureDrawing(const QString& text);
    /// A copy shares the read structure and starts without a kept picture or answer.
    StructureDrawing(const StructureDrawing& other)
        : m_text(other.m_text), m_molecule(other.m_molecule), m_query(other.m_query)
    {
    }
    StructureDrawing& operator=(const StructureDrawing& other)
    {
        m_text = other.m_text;
        m_molecule = other.m_molecule;
        m_query = other.m_query;
        m_lastSize = QSize();
        m_lastPicture = QPixmap();
        m_smartsFindsMolecule.reset();
        return *this;
    }

    bool isNull() const { return !m_molecule && !m_query; }
    /// The molecule drawn, laid out; null when the text is drawn as a query or reads as nothing.
    /// Shared with every user of the drawing: edit a copy.
    boost::shared_ptr<const corvane::Molecule> molecule() const { return m_molecule; }
    /// The picture, exactly the size large; a null picture for a null drawing. The last one
    /// drawn is kept: a row made again at the same size shows it without drawing again.
    QPixmap pixmap(QSize size) const;
    /// True when the text, read as SMARTS, finds a copy of the molecule drawn (as shown in a
    /// sketcher); false without a molecule. Worked out on the first call and kept.
    bool smartsFindsMolecule() const;

private:
    QString m_text;
    boost::shared_ptr<corvane::Molecule> m_molecule;
    boost::shared_ptr<SubstructureSearchQuery> m_query;
    mutable QSize m_lastSize;
    mutable QPixmap m_lastPicture;
    mutable std::optional<bool> m_smartsFindsMolecule;
};

/// True when the text, read as SMARTS, finds the molecule. Never throws.
bool smartsFindsMolecule(const std::string& text, const corvane::Molecule& molecule);
/// The searches smartsFindsMolecule has made in the process; a test sets it to zero.
std::size_t& smartsFindsMoleculeSearches();

/// The drawing of one of the structure texts read last (the rows of the criteria view and the
/// editors opened from them read the same texts again and again); read now when it is not one
/// of them. GUI thread only.
std::shared_ptr<const StructureDrawing> recentStructureDrawing(const QString& text);

/// A SMILES, SMARTS or molfile text drawn into a picture of exactly the size; a null picture
/// when the text reads as none of them. Never throws.
QPixmap structurePixmap(const QString& text, QSize size);
