#pragma once

// Key/value store of a bond item: each value is the bytes of a data stream holding it.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QString>

class QAnnotations
{
public:
    static constexpr qint32 streamVersion = 1;

    virtual ~QAnnotations() = default;

    template <typename T> void setValue(const QString& key, const T& value)
    {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << value;
        m_values.insert(key, bytes);
    }
    /// False when the key is absent or its bytes hold no bool.
    bool boolValue(const QString& key) const;
    bool contains(const QString& key) const { return m_values.contains(key); }
    void remove(const QString& key) { m_values.remove(key); }
    QList<QString> keys() const { return m_values.keys(); }

    bool operator==(const QAnnotations&) const = default;

    void write(QDataStream& stream) const;
    /// Adds the pairs of the stream to those held; stops at the first pair that cannot be read
    /// whole and keeps the pairs before it.
    void read(QDataStream& stream);

private:
    QMap<QString, QByteArray> m_values;
};

QDataStream& operator<<(QDataStream& stream, const QAnnotations& annotations);
QDataStream& operator>>(QDataStream& stream, QAnnotations& annotations);
