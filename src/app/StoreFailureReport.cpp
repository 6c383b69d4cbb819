// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StoreFailureReport.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

#include "platform/widgets/MessageBox.h"

namespace penmark::app {

namespace {

// How long a notification may take to reach the service while the program ends.
constexpr int kNotifyTimeoutMs = 400;

QList<QDBusPendingCall>& PendingNotifications() {
    static QList<QDBusPendingCall> pending;
    return pending;
}

// Whether the session has a bus to talk to. Without one, connecting would have the D-Bus
// library start a bus of its own for the display, which outlives the program.
bool SessionBusExists() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// Notification bodies may be read as markup.
QString PlainBody(const QString& text) {
    QString body = text;
    body.replace(u'&', QStringLiteral("&amp;"));
    body.replace(u'<', QStringLiteral("&lt;"));
    body.replace(u'>', QStringLiteral("&gt;"));
    return body;
}

void Notify(const QString& message, bool critical) {
    if (!SessionBusExists()) {
        return;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The session is ending: a notification service that is not running is not started now.
    call.setAutoStartService(false);
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(critical ? 2 : 1));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.penmark.Penmark"));
    call << QStringLiteral("Penmark") << 0U << QStringLiteral("penmark")
         << QStringLiteral("Penmark") << PlainBody(message) << QStringList() << hints << -1;
    PendingNotifications().append(bus.asyncCall(call, kNotifyTimeoutMs));
}

}  // namespace

void ReportStoreFailureInWindow(const settings::StoreFailure& failure) {
    const int icon = failure.kind == settings::StoreFailure::Kind::WriteFailed
                         ? platform::MB_ICONERROR
                         : platform::MB_ICONWARNING;
    platform::MessageBox(settings::DescribeStoreFailure(failure), QStringLiteral("Penmark"),
                         platform::MB_OK | icon);
}

void ReportStoreFailureWhileClosing(const settings::StoreFailure& failure) {
    const QString message = settings::DescribeStoreFailure(failure);
    const QByteArray line = QStringLiteral("Penmark: %1\n").arg(message).toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
    // The same failure of the two position keys is told once.
    static QSet<QString> told;
    if (!told.contains(message)) {
        told.insert(message);
        Notify(message, failure.kind == settings::StoreFailure::Kind::WriteFailed);
    }
}

void FinishNotifications() {
    // Each call gives up by itself after kNotifyTimeoutMs, and they all run at the same time.
    for (QDBusPendingCall& call : PendingNotifications()) {
        call.waitForFinished();
    }
    PendingNotifications().clear();
}

}  // namespace penmark::app
