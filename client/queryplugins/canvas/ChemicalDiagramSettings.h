#pragma once

// How one diagram is drawn: shown hydrogens and stereo marks, element colours, fonts, pen width,
// bond length, margin and background policy, with its versioned stream block.

#include "canvas/ElementColourMap.h"

#include <QColor>
#include <QFont>

#include <cstdint>

class QDataStream;
class QString;

enum DiagramSettingsFlag : std::uint32_t
{
    ShowChiralHydrogens = 0x1,
    ShowCarbonHydrogens = 0x2,
    ShowHeteroHydrogens = 0x4,
    ShowStereo = 0x8,
    CrossEitherDoubleBonds = 0x10,
};

class ChemicalDiagramSettings
{
public:
    /// Stream block version written by writeChemicalDiagramSettings.
    static constexpr qint32 streamVersion = 4;

    ChemicalDiagramSettings();

    std::uint32_t flags() const { return m_flags; }
    /// Returns whether any of the bits was set before; sets or clears them all only when that
    /// answer differs from `on`.
    bool setFlag(std::uint32_t bits, bool on);

    QFont labelFont() const { return m_labelFont; }
    void setLabelFont(const QFont& font) { m_labelFont = font; }
    QFont smallFont() const { return m_smallFont; }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    double margin() const { return m_margin; }
    double bondLength() const { return m_bondLength; }
    void setBondLength(double length) { m_bondLength = length; }
    bool opaqueBackground() const { return m_opaqueBackground; }
    void setOpaqueBackground(bool opaque) { m_opaqueBackground = opaque; }
    QColor selectionColour() const { return m_selectionColour; }
    bool haloLabels() const { return m_haloLabels; }

    ElementColourMap elementColours{0};
    GlowGradientColours glowColours;

private:
    friend QDataStream& writeChemicalDiagramSettings(QDataStream&, const ChemicalDiagramSettings&);
    friend QDataStream& readChemicalDiagramSettings(QDataStream&, ChemicalDiagramSettings&,
                                                    QString*);

    std::uint32_t m_flags = 0;
    QColor m_selectionColour;
    QFont m_labelFont;
    QFont m_smallFont;
    double m_lineWidth = 2.0;
    double m_margin = 0.0;
    double m_bondLength = 34.0;
    bool m_opaqueBackground = true;
    bool m_haloLabels = false;
};

/// Writes the version-4 block; the element colours are not part of it.
QDataStream& writeChemicalDiagramSettings(QDataStream& stream,
                                          const ChemicalDiagramSettings& settings);
/// Reads a block of version 1 to 4 (a newer version is read as 4); every field except the
/// element colours is overwritten. The block is checked as the snapshot decoder checks it before
/// Qt's readers see it: a stream that has failed, runs short, or holds a count, length or value
/// that does not fit leaves `settings` as it was, sets the stream's status to a failure and puts
/// the reason in *error when given.
QDataStream& readChemicalDiagramSettings(QDataStream& stream, ChemicalDiagramSettings& settings,
                                         QString* error = nullptr);
