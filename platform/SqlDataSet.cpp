#include "platform/SqlDataSet.h"

#include "platform/Error.h"
#include "platform/LateLibraryTable.h"
#include "platform/SqlConnection.h"

#include <algorithm>
#include <iterator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace platform {

namespace {

// The two ODBC calls made on Qt's statement handles.
struct OdbcCalls {
    decltype(&::SQLGetDiagRecW) getDiagRec;
    decltype(&::SQLSetStmtAttr) setStmtAttr;
};

const OdbcCalls& odbc()
{
    // The driver manager (unixODBC, on Windows odbc32) is resolved at the first statement, by which time Qt's
    // ODBC plugin has loaded it, so the window's start doesn't load what it may never use. Never unloaded:
    // the plugin holds it as well.
    static LateLibrary library(late::odbc);
    // A throwing initialiser leaves the value unset, so the next call tries again.
    static const OdbcCalls calls{QUANDEL_LATE_FUNCTION_EVERYWHERE(library, SQLGetDiagRecW),
                                 QUANDEL_LATE_FUNCTION_EVERYWHERE(library, SQLSetStmtAttr)};
    return calls;
}

} // namespace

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

namespace {

// The ODBC statement handle under a prepared QODBC query, or null when the driver gives none.
SQLHANDLE statementHandle(const QSqlQuery& query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE*>(handle.constData());
}

// Whether the statement's last call failed because it ran out of time: the ODBC time-out (HYT00, as
// FreeTDS reports it) or a server that cancelled it for the time-out (57014, as psqlODBC reports it).
bool timedOut(SQLHANDLE statement)
{
    if (!statement)
        return false;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[8];
        SQLSMALLINT length = 0;
        const SQLRETURN rc = odbc().getDiagRec(SQL_HANDLE_STMT, statement, record, state, &native, message,
                                            SQLSMALLINT(std::size(message)), &length);
        if (!SQL_SUCCEEDED(rc))
            return false;
        const QString code = QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5);
        if (code == u"HYT00" || code == u"57014")
            return true;
    }
}

} // namespace

void SqlDataSet::execute(QSqlQuery& query, const Statement& statement, int timeoutSeconds)
{
    query.setForwardOnly(true);
    if (!query.prepare(statement.text))
        throw Error(sqlErrorText(query.lastError()));
    // Qt's ODBC driver has no option for SQL_ATTR_QUERY_TIMEOUT: it goes on the statement handle that
    // prepare() allocated and exec() runs, so a row another session holds can't freeze the window.
    const SQLHANDLE handle = statementHandle(query);
    if (handle) {
        const SQLRETURN rc = odbc().setStmtAttr(
            handle, SQL_ATTR_QUERY_TIMEOUT,
            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), SQL_IS_UINTEGER);
        if (!SQL_SUCCEEDED(rc))
            throw Error(QStringLiteral("数据库驱动不接受语句超时设置"));
    }
    for (const QString& value : statement.values)
        query.addBindValue(value);
    if (!query.exec()) {
        if (timedOut(handle))
            throw Error(QStringLiteral("数据库操作超时(超过%1秒):所需的记录可能正被其他程序占用,请稍后再试")
                            .arg(timeoutSeconds));
        throw Error(sqlErrorText(query.lastError()));
    }
}

QSqlQuery SqlDataSet::run()
{
    close();
    if (!m_connection)
        throw Error(QStringLiteral("The data set has no connection"));
    const Statement bound = statement(); // parameter mismatches show before anything connects
    QSqlQuery query(m_connection->database());
    execute(query, bound, m_connection->statementTimeoutSeconds());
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
