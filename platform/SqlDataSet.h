#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <utility>

class QSqlQuery;

namespace platform {

class SqlConnection;

// Every row of a query's result, held in memory after the connection has closed.
class SqlRows {
public:
    SqlRows() = default;
    SqlRows(QStringList fieldNames, QList<QVariantList> rows)
        : m_fieldNames(std::move(fieldNames)), m_rows(std::move(rows))
    {
    }

    // The number of rows.
    int recordCount() const { return int(m_rows.size()); }
    // The field names as the server gave them.
    const QStringList& fieldNames() const { return m_fieldNames; }
    // The text of field (any case) in row; empty for null; throws Error for an unknown field or row.
    QString text(int row, QStringView field) const;

private:
    QStringList m_fieldNames;
    QList<QVariantList> m_rows;
};

// An SQL statement on a connection, with ":Name" parameters bound by name as values, never spliced
// into the text.
class SqlDataSet : public QObject {
    Q_OBJECT
public:
    explicit SqlDataSet(QObject* parent = nullptr);

    // The connection the statement runs on (not owned).
    void setConnection(SqlConnection* connection) { m_connection = connection; }
    SqlConnection* connection() const { return m_connection; }

    // Replaces the statement text and forgets the parameter values; closes the data set first.
    void setCommandText(const QString& sql);
    const QString& commandText() const { return m_commandText; }

    // Sets parameter name (without the colon, any case) to text; empty text stays text, never null.
    void setParam(const QString& name, const QString& value);

    // Runs the statement, connecting first when needed; returns the number of rows affected.
    // Throws Error with the driver's text, with a time-out message when the statement waited longer than the
    // connection's statement time-out, or when a parameter of the text has no value or a value has no
    // parameter.
    int execSQL();
    // Runs the query, connecting first when needed, and keeps every row of its result; throws as execSQL,
    // and when the statement gives no result.
    void open();
    // Whether open() has rows in hand.
    bool active() const { return m_active; }
    // The rows of the last open(); empty when closed.
    const SqlRows& rows() const { return m_rows; }
    // Lets go of the rows; does nothing when closed.
    void close();

private:
    struct Statement {
        QString text;       // the command text with positional placeholders
        QStringList values; // one value per placeholder, in order
    };
    // The statement to run; throws Error when parameters and values don't match.
    Statement statement() const;
    // Prepares statement on query, binds its values and runs it, for at most timeoutSeconds; throws Error
    // with the driver's text, or the time-out message.
    static void execute(QSqlQuery& query, const Statement& statement, int timeoutSeconds);
    // Closes, binds and runs the statement on the connection; throws Error as execSQL.
    QSqlQuery run();

    QPointer<SqlConnection> m_connection;
    QString m_commandText;
    QList<std::pair<QString, QString>> m_params;
    SqlRows m_rows;
    bool m_active = false;
};

} // namespace platform
