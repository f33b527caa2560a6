#include "platform/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace platform {

namespace {

QString BareExtension(QString ext) {
    while (ext.startsWith(u'*') || ext.startsWith(u'.'))
        ext.remove(0, 1);
    return ext;
}

// Table files come from systems whose names ignore case, so each pattern is
// offered in both cases to dialogs that match patterns case-sensitively.
QStringList PatternsOf(const QString& patterns) {
    QStringList result;
    for (const QString& p : patterns.split(u';', Qt::SkipEmptyParts)) {
        const QString pattern = p.trimmed();
        for (const QString& form : {pattern, pattern.toLower(), pattern.toUpper()})
            if (!form.isEmpty() && !result.contains(form))
                result << form;
    }
    return result;
}

} // namespace

QStringList TOpenDialog::QtNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        result << QStringLiteral("%1 (%2)").arg(parts[i], PatternsOf(parts[i + 1]).join(u' '));
    return result;
}

QString TOpenDialog::WithDefaultExt(const QString& name) const {
    const QString ext = BareExtension(DefaultExt);
    if (ext.isEmpty() || name.isEmpty() || !QFileInfo(name).suffix().isEmpty() ||
        name.endsWith(u'.'))
        return name;
    return name + u'.' + ext;
}

bool TOpenDialog::Execute(QWidget* parent) {
    TShownDialog shown{Kind(),     Title,      Filter,  FilterIndex, FileName,
                       InitialDir, DefaultExt, Options, false,       {}};
    QStringList chosen;
    if (TUiScript* script = TUiScript::Active()) {
        script->AnswerDialog(shown);
        if (!shown.Accepted)
            return false;
        chosen = shown.Files;
    } else if (!ExecuteQt(parent, chosen)) {
        return false;
    }
    if (chosen.isEmpty())
        return false;
    if (!(Options & ofAllowMultiSelect))
        chosen = QStringList{chosen.first()};
    for (QString& name : chosen)
        name = WithDefaultExt(name);
    Files = chosen;
    FileName = chosen.first();
    return true;
}

bool TOpenDialog::ExecuteQt(QWidget* parent, QStringList& chosen) {
    const bool saving = Kind() == TDialogKind::Save;
    const QFileInfo current(FileName);
    QString dir = InitialDir;
    if (dir.isEmpty() && !FileName.isEmpty() && current.dir().exists() &&
        current.path() != QStringLiteral("."))
        dir = current.path();
    QFileDialog dialog(
        parent,
        Title.isEmpty() ? (saving ? QStringLiteral("Save As") : QStringLiteral("Open")) : Title,
        dir);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (saving)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (Options & ofAllowMultiSelect)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (Options & ofFileMustExist)
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    if (saving && !(Options & ofOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = QtNameFilters(Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(std::max(0, FilterIndex - 1), filters.first()));
    }
    dialog.setDefaultSuffix(BareExtension(DefaultExt));
    if (!FileName.isEmpty())
        dialog.selectFile(current.fileName());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = dialog.selectedFiles();
    const qsizetype filterIndex = filters.indexOf(dialog.selectedNameFilter());
    if (filterIndex >= 0)
        FilterIndex = static_cast<int>(filterIndex) + 1;
    return true;
}

} // namespace platform
