/*
 * Picks one job's destination: the configured printer, or, once a print file is remembered, a PDF
 * the operator names in a save dialog.
 */
#include "PrintDestination.h"

#include "CommonTessal.h"
#include "FileDialogs.h"
#include "ggFiles.h"

#include <QFileInfo>

std::optional<ReportPrintSettings> AskPrintDestination(const QString &stem)
{
    ReportPrintSettings destination;
    destination.printerName = QString::fromUtf8(App().PrinterName);
    // No remembered print file: the job goes to the printer, unasked.
    if (App().PrintFileName.isEmpty())
        return destination;
    const QString folder = QFileInfo(App().PrintFileName).absolutePath();
    FileDialogRequest request;
    request.title = PrintToFileCaption;
    request.folder = folder;
    request.fileName = QFileInfo(SafeJoinPath(folder, stem + PdfFileSuffix)).fileName();
    request.nameFilters = {QStringLiteral("PDF (*.pdf)")};
    request.defaultSuffix = QStringLiteral("pdf");
    std::optional<QString> chosen = FileDialogsInUse().saveFile(request);
    if (!chosen)
        return std::nullopt;
    // Remembered so the next job's dialog opens in this folder.
    App().PrintFileName = *chosen;
    destination.outputFileName = *chosen;
    return destination;
}
