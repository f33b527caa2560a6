#pragma once

#include "engine/value/FieldType.h"
#include "engine/value/Value.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QString>
#include <QTime>

namespace engine {
class TField;
}

namespace platform {

// The locale's forms that the data-aware controls show: the short date with
// a four-digit year (a two-digit one loses the century when edited), and the
// long time without a time zone (a field value has none).
QString ShortDateFormat();
QString LongTimeFormat();

// The engine's day numbers (1 = 1 January 0001) and times of day.
QDate DateOfDay(std::int32_t dayNumber);
std::int32_t DayOfDate(const QDate& date);
QDateTime DateTimeOfStamp(double ms);

// A value as a control shows it: NULL as empty, numbers, dates and times in
// the locale's forms (currency with its symbol), logicals True/False, memos
// as their text on one line, bytes in hexadecimal and other blobs as a
// marker ("(Graphic)", upper case when the field holds something). A blob
// must have been read already except for the marker kinds.
QString DisplayText(engine::TFieldType type, const engine::TValue& value);
// What an editor starts from: as DisplayText, with memos whole, and numbers
// without currency symbol or group separators, so that ParseInput reads it
// back to the same value.
QString EditText(engine::TFieldType type, const engine::TValue& value);

// The current record's value of a field, read in full.
QString DisplayText(const engine::TField& field);
QString EditText(const engine::TField& field);

// What the user typed, as a value of the field's type: the locale's forms
// first, then the engine's plain ones (ISO dates, '.' decimals). Empty text
// is NULL. Throws engine::EDatabaseError naming the text when it is neither.
engine::TValue ParseInput(engine::TFieldType type, int size, const QString& text);

// How wide a column of the field is made for its values, in Metrics' font: a number of
// average characters for the field's type and size, or a sample date or time in the
// locale's form.
int DisplayWidth(const engine::TField& field, const QFontMetrics& metrics);

// Blob kinds that controls show as a marker rather than as text.
bool ShowsAsMarker(engine::TFieldType type);

} // namespace platform
