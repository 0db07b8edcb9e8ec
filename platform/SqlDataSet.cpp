#include "platform/SqlDataSet.h"

#include "platform/Error.h"
#include "platform/SqlConnection.h"

#include <algorithm>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace platform {

QString SqlRows::text(int row, QStringView field) const
{
    if (row < 0 || row >= recordCount())
        throw Error(QStringLiteral("Row %1 is out of range").arg(row));
    for (qsizetype i = 0; i < m_fieldNames.size(); ++i) {
        if (QStringView(m_fieldNames[i]).compare(field, Qt::CaseInsensitive) == 0) {
            const QVariant& value = m_rows[row].value(i);
            return value.isNull() ? QString() : value.toString();
        }
    }
    throw Error(QStringLiteral("Field '%1' not found").arg(field));
}

SqlDataSet::SqlDataSet(QObject* parent) : QObject(parent) {}

void SqlDataSet::setCommandText(const QString& sql)
{
    close();
    m_commandText = sql;
    m_params.clear();
}

void SqlDataSet::setParam(const QString& name, const QString& value)
{
    // Qt binds a null string as SQL NULL, which equals nothing; the empty text must stay text.
    const QString text = value.isNull() ? QStringLiteral("") : value;
    for (auto& [n, v] : m_params) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = text;
            return;
        }
    }
    m_params.append({name, text});
}

namespace {

bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// sql with every ":Name" placeholder outside quotes and brackets turned into "?", and the names in
// order of occurrence; "::" (a cast) is no placeholder.
std::pair<QString, QStringList> toPositional(const QString& sql)
{
    QString text;
    text.reserve(sql.size());
    QStringList names;
    QChar closing;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (!closing.isNull()) {
            text += c;
            ++i;
            if (c == closing) {
                if (closing == u']' && i < n && sql[i] == u']')
                    text += sql[i++];
                else
                    closing = QChar();
            }
        } else if (c == u':' && (i == 0 || sql[i - 1] != u':') && i + 1 < n && isNameChar(sql[i + 1])) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            names.append(sql.mid(i + 1, end - i - 1));
            text += u'?';
            i = end;
        } else {
            if (c == u'\'' || c == u'"' || c == u'`')
                closing = c;
            else if (c == u'[')
                closing = u']';
            text += c;
            ++i;
        }
    }
    return {text, names};
}

} // namespace

SqlDataSet::Statement SqlDataSet::statement() const
{
    auto [text, names] = toPositional(m_commandText);
    QSet<QString> used;
    QStringList values;
    for (const QString& name : names) {
        const auto it = std::find_if(m_params.cbegin(), m_params.cend(), [&](const auto& p) {
            return p.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == m_params.cend())
            throw Error(QStringLiteral("No value for parameter '%1'").arg(name));
        values.append(it->second);
        used.insert(it->first.toLower());
    }
    for (const auto& p : m_params) {
        if (!used.contains(p.first.toLower()))
            throw Error(QStringLiteral("Parameter '%1' not found").arg(p.first));
    }
    return {std::move(text), std::move(values)};
}

void SqlDataSet::execute(QSqlQuery& query, const Statement& statement)
{
    query.setForwardOnly(true);
    if (!query.prepare(statement.text))
        throw Error(sqlErrorText(query.lastError()));
    for (const QString& value : statement.values)
        query.addBindValue(value);
    if (!query.exec())
        throw Error(sqlErrorText(query.lastError()));
}

QSqlQuery SqlDataSet::run()
{
    close();
    if (!m_connection)
        throw Error(QStringLiteral("The data set has no connection"));
    const Statement bound = statement(); // parameter mismatches show before anything connects
    QSqlQuery query(m_connection->database());
    execute(query, bound);
    return query;
}

int SqlDataSet::execSQL()
{
    return run().numRowsAffected();
}

void SqlDataSet::open()
{
    QSqlQuery query = run();
    if (!query.isSelect())
        throw Error(QStringLiteral("The statement returned no result set"));

    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row.append(query.value(i));
        rows.append(std::move(row));
    }
    if (query.lastError().isValid())
        throw Error(sqlErrorText(query.lastError()));
    m_rows = SqlRows(std::move(names), std::move(rows));
    m_active = true;
}

void SqlDataSet::close()
{
    m_rows = SqlRows();
    m_active = false;
}

} // namespace platform
