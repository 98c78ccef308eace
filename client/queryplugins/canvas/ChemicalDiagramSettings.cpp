#include "canvas/ChemicalDiagramSettings.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QPalette>

ChemicalDiagramSettings::ChemicalDiagramSettings()
{
    setFlag(ShowChiralHydrogens, true);
    setFlag(ShowHeteroHydrogens, false);
    setFlag(ShowStereo, true);

    m_labelFont.setWeight(QFont::Bold);
    m_labelFont.setPixelSize(18);
    m_labelFont.setStyleStrategy(QFont::PreferAntialias);
    m_smallFont.setPixelSize(16);
    m_smallFont.setStyleStrategy(QFont::PreferAntialias);

    m_selectionColour = QColor(100, 100, 230, 255);
    m_selectionColour = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

bool ChemicalDiagramSettings::setFlag(std::uint32_t bits, bool on)
{
    const bool wasSet = (m_flags & bits) != 0;
    if (wasSet != on)
        m_flags = on ? (m_flags | bits) : (m_flags & ~bits);
    return wasSet;
}

QDataStream& writeChemicalDiagramSettings(QDataStream& stream,
                                          const ChemicalDiagramSettings& settings)
{
    stream << ChemicalDiagramSettings::streamVersion << static_cast<qint32>(settings.m_flags)
           << settings.m_selectionColour << settings.m_labelFont << settings.m_smallFont
           << settings.m_lineWidth << settings.m_margin << settings.m_bondLength
           << settings.m_opaqueBackground << settings.glowColours.low << settings.glowColours.middle
           << settings.glowColours.high << settings.m_haloLabels;
    return stream;
}

QDataStream& readChemicalDiagramSettings(QDataStream& stream, ChemicalDiagramSettings& settings)
{
    qint32 version = 0;
    qint32 flags = 0;
    stream >> version >> flags;
    settings.m_flags = static_cast<std::uint32_t>(flags);
    if (version < 3) {
        QColor dropped;
        stream >> dropped;
    }
    stream >> settings.m_selectionColour >> settings.m_labelFont;
    if (version < 4) {
        QFont dropped;
        stream >> dropped >> dropped;
    }
    stream >> settings.m_smallFont >> settings.m_lineWidth >> settings.m_margin >>
        settings.m_bondLength >> settings.m_opaqueBackground >> settings.glowColours.low >>
        settings.glowColours.middle >> settings.glowColours.high >> settings.m_haloLabels;
    return stream;
}
