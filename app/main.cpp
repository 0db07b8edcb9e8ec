#include "app/QuandelFrm.h"
#include "platform/Application.h"

int main(int argc, char* argv[])
{
    platform::Application app(argc, argv);
    platform::Application::setApplicationName(QStringLiteral("Quandel"));
    TQuandelForm form;
    form.show();
    return platform::Application::exec();
}
