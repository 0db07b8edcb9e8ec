#include "app/QuandelFrm.h"
#include "platform/Application.h"
#include "platform/DeploymentSettings.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/FirstPaint.h"
#include "rules/ScriptFile.h"

#include <QThreadPool>

int main(int argc, char* argv[])
{
    platform::Application app(argc, argv);
    platform::Application::setApplicationName(QStringLiteral("Quandel"));
    // The deployment settings are read here, once; a malformed quandel.conf stops the start.
    const platform::DeploymentSettings* settings = nullptr;
    try {
        settings = &platform::DeploymentSettings::process();
    } catch (const platform::Error& e) {
        platform::dialogs().messageBox(e.message(), platform::applicationTitle(),
                                       platform::MB_OK | platform::MB_ICONERROR);
        return 1;
    }
    // Qt's raster engine splits a fill of many spans (a frame's tall edge, say) over the global thread pool,
    // which made six threads for the first paint, for microseconds of work each. The window uses the pool
    // for nothing else; its fills are small, and one thread does them as fast.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The pages not shown first are built right after the first paint: the operator sees the window sooner.
    TQuandelForm form(*settings, nullptr, TQuandelForm::PageBuild::AfterFirstPaint);
    // The window opens the script in force, once it is painted: the operator sees what pays now.
    form.openScriptInForceAfterFirstPaint();
    // For the start benchmark and the package's test: which settings file and script this start took.
    platform::exitOnFirstPaint(
        &form, QStringLiteral("quandel: settings %1, script %2")
                   .arg(platform::DeploymentSettings::location(), ScriptFile::path(settings->scriptFolder)));
    form.show();
    return platform::Application::exec();
}
