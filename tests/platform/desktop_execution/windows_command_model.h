// What Windows makes of a command line, after cmd's documented parsing rules, for the builders
// whose output cannot run here:
// - cmd's switches, then the quote rule of /c and /k: without /s, quotes are kept only for exactly
//   two of them around a name holding a blank and none of & < > ( ) @ ^ |; otherwise a leading
//   quote and the last quote of the line are taken off;
// - % expansion: a %name% pair expands when the variable is defined, and here every variable
//   counts as defined unless its name holds a caret (the usual way to keep a % literal);
// - ^ escapes the next character outside quotes and is dropped; an unescaped " toggles quoting;
//   outside quotes an unescaped & | < > ( ) or line break ends or redirects the command;
// - delayed expansion is off (every builder passes /v:off), so "!" is an ordinary character;
// - "start" takes a quoted title, then the program and the rest of the line as its parameters; a
//   batch file runs as cmd /k with that program and rest;
// - a program's arguments are split by the C runtime's rules (backslashes count only before a quote).
#pragma once

#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace WindowsCommandModel {

enum class Kind { plain, literal, quote };

// A command after cmd's processing: carets gone, quotes kept; each character's kind says whether
// it was quoted or escaped (literal), a toggling quote, or neither.
struct Processed {
    QString text;
    QList<Kind> kinds;
    QString error;
};

// Where a command line went wrong, or the program and arguments that would run.
struct Run {
    QString error;
    QString program;
    QStringList arguments;
    bool programQuoted = false;  // the command named the program inside quotes
};

inline bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

inline QString expandPercent(const QString &text, QString *error) {
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(u'%', i + 1);
        if (close < 0) break;
        const QString name = text.mid(i + 1, close - i - 1);
        if (!name.isEmpty() && !name.contains(u'^')) {
            *error = QStringLiteral("expands %") + name + u'%';
            return text;
        }
        ++i;  // an undefined name stays; the scan goes on after its opening %
    }
    return text;
}

inline Processed phaseTwo(const QString &text) {
    Processed out;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            out.error = QStringLiteral("line break ends the command");
            return out;
        }
        if (c == u'"') {
            quoted = !quoted;
            out.text += c;
            out.kinds.append(Kind::quote);
            continue;
        }
        if (quoted) {
            out.text += c;
            out.kinds.append(Kind::literal);
            continue;
        }
        if (c == u'^') {
            if (i + 1 >= text.size()) {
                out.error = QStringLiteral("caret at the end continues the line");
                return out;
            }
            out.text += text[++i];
            out.kinds.append(Kind::literal);
            continue;
        }
        if (QStringLiteral("&|<>()").contains(c)) {
            out.error = QStringLiteral("unquoted ") + c + QStringLiteral(" at ") + QString::number(i) +
                        QStringLiteral(" in: ") + text;
            return out;
        }
        out.text += c;
        out.kinds.append(Kind::plain);
    }
    return out;
}

// The first token (quotes taken off) and the raw text after it and the blanks that follow.
inline std::pair<QString, QString> firstToken(const Processed &p) {
    qsizetype i = 0;
    while (i < p.text.size() && p.kinds[i] == Kind::plain && isBlank(p.text[i])) ++i;
    QString token;
    while (i < p.text.size() && !(p.kinds[i] == Kind::plain && isBlank(p.text[i]))) {
        if (p.kinds[i] != Kind::quote) token += p.text[i];
        ++i;
    }
    while (i < p.text.size() && p.kinds[i] == Kind::plain && isBlank(p.text[i])) ++i;
    return {token, p.text.mid(i)};
}

// The C runtime's arguments of a command line's argument part.
inline QStringList splitArguments(const QString &text) {
    QStringList args;
    qsizetype i = 0;
    while (true) {
        while (i < text.size() && isBlank(text[i])) ++i;
        if (i >= text.size()) break;
        QString arg;
        bool quoted = false;
        while (i < text.size()) {
            qsizetype slashes = 0;
            while (i < text.size() && text[i] == u'\\') ++slashes, ++i;
            if (i < text.size() && text[i] == u'"') {
                arg += QString(slashes / 2, u'\\');
                if (slashes % 2) {
                    arg += u'"';
                } else if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
                    arg += u'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
                continue;
            }
            arg += QString(slashes, u'\\');
            if (i >= text.size() || (!quoted && isBlank(text[i]))) break;
            arg += text[i++];
        }
        args.append(arg);
    }
    return args;
}

// cmd started with `line` (what follows "cmd" on its command line): the command it runs after
// its switches, the quote rule, % expansion and phase two.
inline Processed cmdCommand(const QString &line) {
    Processed failed;
    qsizetype i = 0;
    bool s = false;
    bool delayedOff = false;
    bool found = false;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        qsizetype end = i;
        while (end < line.size() && !isBlank(line[end])) ++end;
        const QString sw = line.mid(i, end - i).toLower();
        i = end;
        if (sw == u"/s")
            s = true;
        else if (sw == u"/v:off")
            delayedOff = true;
        else if (sw == u"/c" || sw == u"/k") {
            found = true;
            break;
        } else if (!sw.startsWith(u'/')) {
            break;
        }
    }
    if (!found) {
        failed.error = QStringLiteral("no /c or /k in: ") + line;
        return failed;
    }
    if (!delayedOff) {
        // Delayed expansion may be on by the registry: a "!" would then expand or vanish.
        if (line.mid(i).contains(u'!')) {
            failed.error = QStringLiteral("! without /v:off");
            return failed;
        }
    }
    while (i < line.size() && isBlank(line[i])) ++i;
    QString command = line.mid(i);
    if (command.startsWith(u'"')) {
        bool keep = false;
        if (!s && command.count(u'"') == 2) {
            const QString inner = command.mid(1, command.indexOf(u'"', 1) - 1);
            keep = !inner.contains(QRegularExpression(QStringLiteral("[&<>()@^|]"))) &&
                   inner.contains(QRegularExpression(QStringLiteral("\\s")));
        }
        if (!keep) {
            command.remove(0, 1);
            command.remove(command.lastIndexOf(u'"'), 1);
        }
    }
    QString error;
    command = expandPercent(command, &error);
    if (!error.isEmpty()) {
        failed.error = error;
        return failed;
    }
    return phaseTwo(command);
}

// A console command line through cmd and "start" (the tokens joined by blanks, as the desktop
// joins them), down to the batch file or program the new console runs and its arguments.
inline Run startThroughCmd(const QStringList &cmdTokens) {
    Run run;
    Processed outer = cmdCommand(cmdTokens.join(u' '));
    if (!outer.error.isEmpty()) return {outer.error, {}, {}};
    auto [verb, rest] = firstToken(outer);
    if (verb.toLower() != u"start") return {QStringLiteral("not start: ") + verb, {}, {}};
    // The title: the first token when it is quoted.
    qsizetype at = outer.text.size() - rest.size();
    Processed tail{outer.text.mid(at), outer.kinds.mid(at), {}};
    if (tail.kinds.value(0) == Kind::quote) {
        auto [title, afterTitle] = firstToken(tail);
        Q_UNUSED(title);
        at = tail.text.size() - afterTitle.size();
        tail = {tail.text.mid(at), tail.kinds.mid(at), {}};
    }
    auto [program, parameters] = firstToken(tail);
    QString newConsole;
    if (program.endsWith(QStringLiteral(".bat"), Qt::CaseInsensitive) ||
        program.endsWith(QStringLiteral(".cmd"), Qt::CaseInsensitive)) {
        const qsizetype tokenEnd = tail.text.size() - parameters.size();
        newConsole = QStringLiteral("/k ") + tail.text.left(tokenEnd).trimmed() + u' ' + parameters;
    } else if (program.toLower() == u"cmd") {
        newConsole = parameters;
    } else {
        return {QStringLiteral("starts ") + program, {}, {}};
    }
    Processed inner = cmdCommand(newConsole);
    if (!inner.error.isEmpty()) return {inner.error, {}, {}};
    auto [target, arguments] = firstToken(inner);
    run.program = target;
    run.arguments = arguments.split(QRegularExpression(QStringLiteral("[ \\t,;=]+")), Qt::SkipEmptyParts);
    return run;
}

// A program run through a batch-file shim: cmd.exe with `cmdArguments`, whose command names the
// shim; the shim passes its own arguments on (%*) to a program that splits them by the C runtime.
inline Run runThroughShim(const QString &cmdArguments) {
    Processed outer = cmdCommand(cmdArguments);
    if (!outer.error.isEmpty()) return {outer.error, {}, {}};
    auto [shim, rest] = firstToken(outer);
    qsizetype start = 0;
    while (start < outer.text.size() && outer.kinds[start] == Kind::plain && isBlank(outer.text[start])) ++start;
    // %* is substituted without a second % pass; the shim's own line then goes through phase two.
    Processed inShim = phaseTwo(rest);
    if (!inShim.error.isEmpty()) return {QStringLiteral("in the shim: ") + inShim.error, {}, {}};
    return {{}, shim, splitArguments(inShim.text), outer.kinds.value(start) == Kind::quote};
}

}  // namespace WindowsCommandModel
