#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// A date and time as field texts show it: "2024-03-01" at midnight, else
// "2024-03-01 14:05:09"; empty when invalid.
QString DateTimeText(const QDateTime &value);

// One column value of the current row, converted on request as the caller asks.
// NULL reads as an empty text, 0, or an invalid date.
class TFieldValue {
public:
    TFieldValue() = default;
    TFieldValue(const QString &name, const QVariant &value, int size = 0)
        : FName(name), FValue(value), FSize(size)
    {}

    const QString &FieldName() const { return FName; }
    bool IsNull() const { return !FValue.isValid() || FValue.isNull(); }
    QVariant Value() const { return FValue; }
    QString AsString() const;
    // Fails with a conversion message when the value is text that is not a number.
    qint64 AsInteger() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    // Only the flag text "T" (or a non-zero number) reads as true.
    bool AsBoolean() const;
    // The declared size of a text column in characters; 0 for other types.
    int Size() const { return FSize; }

private:
    QString FName;
    QVariant FValue;
    int FSize = 0;
};
