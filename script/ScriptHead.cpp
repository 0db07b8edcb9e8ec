/*
 * Reads the fixed head once into variables and statements that scripts starting with it share, and
 * separately cuts its functions into token runs with which a head that differs in its bytes is
 * compared. Both results are built on first use in function-local statics and stay for the life of
 * the program.
 */
#include "script/ScriptHead.h"

#include "script/ScriptFrame.h"
#include "script/ScriptStatements.h"

#include <QHash>

namespace Script {

const ScriptHead& ScriptHead::builder()
{
    static const ScriptHead head = [] {
        // The head is complete once the main block is closed.
        const QString text = ScriptFrame::head() + QStringLiteral("end.");
        // useHead must be false here: otherwise program() would find the head at the start of text
        // and call builder() again while this static is still being initialised.
        Program p = ScriptStatements(text, false).program();
        ScriptHead h;
        h.variables = std::move(p.variables);
        h.statements = std::move(p.body);
        h.statements.pop_back(); // the empty statement between the last ";" and "end"
        h.end = {int(ScriptFrame::head().count(u'\n')) + 1, 1};
        return h;
    }();
    return head;
}

std::vector<Token> ScriptHead::function(const QString& lowerName)
{
    static const QHash<QString, std::vector<Token>> functions = [] {
        // Each "function … end;" of the head, as its tokens.
        QHash<QString, std::vector<Token>> found;
        ScriptTokens scanner(ScriptFrame::head()); // tokens view into the head, which lives on
        std::vector<Token> all;
        for (Token t = scanner.take(); t.kind != Tok::End; t = scanner.take())
            all.push_back(t);
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].kind != Tok::Keyword || all[i].code != codeOf(u"function"))
                continue;
            std::size_t j = i;
            int depth = 0;
            bool opened = false;
            for (; j < all.size(); ++j) {
                if (all[j].kind == Tok::Keyword && all[j].code == codeOf(u"begin")) {
                    ++depth;
                    opened = true;
                } else if (all[j].kind == Tok::Keyword && all[j].code == codeOf(u"end") && --depth == 0 &&
                           opened) {
                    break;
                }
            }
            // The loop stops with j on the "end" that closes the outermost "begin", so j + 2 as
            // the exclusive bound takes in that "end" and the ";" after it.
            const std::vector<Token> tokens(all.begin() + std::ptrdiff_t(i),
                                            all.begin() + std::ptrdiff_t(j + 2));
            found.insert(tokens[1].text.toString().toLower(), tokens);
            i = j + 1;
        }
        return found;
    }();
    return functions.value(lowerName);
}

} // namespace Script
