#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Widget tests run without a display unless a test executable asks for one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Debug lines of our own categories only clutter failure output; QT_LOGGING_RULES can bring them back.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("cadro.*.debug=false"));
    QApplication app(argc, argv);
    // No test may read or write the user's own preference store, also after a test resets the platform.
    QTemporaryDir preferencesFolder;
    qputenv("CADRO_PREFERENCES", preferencesFolder.filePath(QStringLiteral("preferences.ini")).toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
