/*
 * Reads the typed values of the store and streams the whole store as a version, a count and then
 * key and value pairs, which read takes back in that same order.
 */
#include "canvas/QAnnotations.h"

bool QAnnotations::boolValue(const QString& key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return false;
    QDataStream stream(found.value());
    bool value = false;
    stream >> value;
    // Bytes too short for a bool put the stream in an error state, which gives false.
    return stream.status() == QDataStream::Ok && value;
}

void QAnnotations::write(QDataStream& stream) const
{
    stream << streamVersion << static_cast<qint32>(m_values.size());
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        stream << it.key() << it.value();
}

void QAnnotations::read(QDataStream& stream)
{
    qint32 version = 0;
    qint32 count = 0;
    stream >> version >> count;
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString key;
        QByteArray value;
        stream >> key >> value;
        if (stream.status() != QDataStream::Ok)
            break;
        // A key already held gets the value from the stream.
        m_values.insert(key, value);
    }
}

QDataStream& operator<<(QDataStream& stream, const QAnnotations& annotations)
{
    annotations.write(stream);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, QAnnotations& annotations)
{
    annotations.read(stream);
    return stream;
}
