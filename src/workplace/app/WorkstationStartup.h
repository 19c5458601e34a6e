/*
 * Declares the StartupSteps implementation over the real main window, data module and dialogs,
 * each override doing one step of RunStartupAndShutdown.
 */
#pragma once
// The start-up steps over the real main window, data module and dialogs.
#include "StartupSequence.h"

#include <QPointer>

class TDM;
class TfMain;
class TfLanguage;

class WorkstationStartup : public StartupSteps {
public:
    WorkstationStartup();
    ~WorkstationStartup() override;

    int takeSingleInstanceLock() override;
    void initialiseApplication() override;
    void createMainWindowAndDataModule() override;
    void readUsersFile() override;
    bool usersOpen() override;
    int userCount() override;
    LoggedOnUser addDefaultAdministrator() override;
    void saveUsers() override;
    bool logOn() override;
    void showHelpLine(const QString &text) override;
    void loadDatabase() override;
    QString claimInterlock(const QString &runId) override;
    void sweepProgramFolders() override;
    int askStopDialog() override;
    void clearInterlock() override;
    void showCertificateList() override;
    void makeArchive() override;
    void createLanguageWindow() override;
    int32_t daysWithoutSync() override;
    uint8_t showSyncWarning(int32_t days) override;
    void runEventLoop() override;
    void releaseInterlock(const QString &runId) override;
    void freeMainWindowAndDataModule() override;

private:
    // Owned from createMainWindowAndDataModule until freeMainWindowAndDataModule, which the
    // destructor also calls; null outside that span.
    TfMain *m_main = nullptr;
    // Null-checked by usersOpen, makeArchive and releaseInterlock, which can run after a stopped
    // start; other steps assume it is set.
    TDM *m_dm = nullptr;
    // Parented to the main window, so freeing only clears it; deleting m_main takes it.
    TfLanguage *m_language = nullptr;
};
