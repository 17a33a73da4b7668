#pragma once
// SQL text cut into its tokens, so that a statement can be rewritten without
// ever touching what is inside a quoted value or a quoted name.

#include <QString>
#include <QVector>

namespace kelm {

struct SqlToken {
    enum Kind {
        Word,       // a name or a keyword, unquoted
        QuotedName, // "…" (also […] and `…`), text without the quotes, doubled quotes undone
        String,     // '…', text as written with its quotes
        Number,
        Parameter,  // ? or ?NNN or $NNN, as written
        Punct,      // one operator or punctuation mark (<=, <>, ||, == … as one)
    };
    Kind kind = Punct;
    QString text;
    bool spaceBefore = false; // whitespace or a comment stood before it
    int depth = 0;            // parentheses open around it (a "(" and its ")" sit outside)

    bool is(const char *word) const; // a Word or Punct equal to word, case-blind
};

// The statement's tokens; comments are dropped (as whitespace). An unclosed
// quote runs to the end of the text, as the engines would refuse it anyway.
QVector<SqlToken> sqlTokens(const QString &sql);

// The tokens written back as SQL, one space wherever there was whitespace.
QString sqlText(const QVector<SqlToken> &tokens);

} // namespace kelm
