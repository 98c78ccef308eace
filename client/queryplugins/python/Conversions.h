#pragma once

// Conversions between Python values and the Qt values the dialogs take, through UTF-8 text:
// str <-> QString, a sequence of str <-> QStringList, dict[str, str] <-> QVariantMap.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "host/Pybind11.h"

#include <variant>
#include <vector>

namespace pybind11::detail {

template <> struct type_caster<QString>
{
    PYBIND11_TYPE_CASTER(QString, const_name("str"));

    /// Only str is taken (no bytes).
    bool load(handle source, bool)
    {
        if (!source || !PyUnicode_Check(source.ptr()))
            return false;
        Py_ssize_t size = 0;
        const char* text = PyUnicode_AsUTF8AndSize(source.ptr(), &size);
        if (!text) { // lone surrogates have no UTF-8 form
            PyErr_Clear();
            return false;
        }
        value = QString::fromUtf8(text, size);
        return true;
    }

    static handle cast(const QString& text, return_value_policy, handle)
    {
        const QByteArray bytes = text.toUtf8();
        return PyUnicode_DecodeUTF8(bytes.constData(), bytes.size(), "replace");
    }
};

template <> struct type_caster<QStringList>
{
    PYBIND11_TYPE_CASTER(QStringList, const_name("list[str]"));

    /// Any sequence of str except a str or bytes object itself; order kept.
    bool load(handle source, bool convert)
    {
        if (!source || !isinstance<sequence>(source) || isinstance<str>(source) ||
            isinstance<bytes>(source))
            return false;
        const auto items = reinterpret_borrow<sequence>(source);
        QStringList texts;
        texts.reserve(qsizetype(items.size()));
        for (const auto item : items) {
            make_caster<QString> text;
            if (!text.load(item, convert))
                return false;
            texts.append(cast_op<QString&&>(std::move(text)));
        }
        value = std::move(texts);
        return true;
    }

    static handle cast(const QStringList& texts, return_value_policy policy, handle parent)
    {
        list result;
        for (const QString& text : texts) {
            auto item = reinterpret_steal<object>(make_caster<QString>::cast(text, policy, parent));
            if (!item)
                return handle();
            result.append(item);
        }
        return result.release();
    }
};

template <> struct type_caster<QVariantMap>
{
    PYBIND11_TYPE_CASTER(QVariantMap, const_name("dict[str, str]"));

    /// A dict of str keys and str values; each value a QVariant holding a QString.
    bool load(handle source, bool convert)
    {
        if (!source || !isinstance<dict>(source))
            return false;
        QVariantMap map;
        for (const auto entry : reinterpret_borrow<dict>(source)) {
            make_caster<QString> key;
            make_caster<QString> text;
            if (!key.load(entry.first, convert) || !text.load(entry.second, convert))
                return false;
            map.insert(cast_op<QString&&>(std::move(key)),
                       QVariant(cast_op<QString&&>(std::move(text))));
        }
        value = std::move(map);
        return true;
    }

    /// Keys in ascending order; each value as its text ("true"/"false" for a bool).
    static handle cast(const QVariantMap& map, return_value_policy policy, handle parent)
    {
        dict result;
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
            auto key =
                reinterpret_steal<object>(make_caster<QString>::cast(entry.key(), policy, parent));
            auto text = reinterpret_steal<object>(
                make_caster<QString>::cast(entry.value().toString(), policy, parent));
            if (!key || !text)
                return handle();
            result[key] = text;
        }
        return result.release();
    }
};

} // namespace pybind11::detail

namespace VarnexPython {

/// One element of a Python list of str, float and int: str before float before int, so that a
/// Python int stays an int and a float a double.
using TextOrNumber = std::variant<QString, double, int>;

inline QVariantList toVariantList(const std::vector<TextOrNumber>& values)
{
    QVariantList list;
    list.reserve(qsizetype(values.size()));
    for (const TextOrNumber& value : values)
        std::visit([&list](const auto& element) { list.append(QVariant(element)); }, value);
    return list;
}

inline QVariantList toVariantList(const std::vector<QVariantMap>& maps)
{
    QVariantList list;
    list.reserve(qsizetype(maps.size()));
    for (const QVariantMap& map : maps)
        list.append(QVariant(map));
    return list;
}

} // namespace VarnexPython
