/*
 * Builds the login window and runs its actions. Form_Load paints the skin background and fills the
 * name and password from the settings file in the program folder. The Login button writes them
 * back, checks them, and hands the chosen server's host and port to the lobby connection. The
 * server list comes from a file (LoadServers) or a download (DownloadServerList); both go through
 * fillServers, which also replaces the shared ServerList entries, and Loginme_Click reads row i
 * back as entry i + 1. m_serverFill numbers each fill so that a newer one stops an older one still
 * running, and m_settingName keeps the form's own name changes from opening the direct-address
 * prompt.
 */
#include "core/ui/LoginForm.h"

#include "controls/MorphListBox.h"
#include "controls/MorphListBoxPresets.h"
#include "core/ClientState.h"
#include "core/LobbyConnection.h"
#include "core/ServerList.h"
#include "core/api/ErrorReporter.h"
#include "core/util/CodePage.h"
#include "core/util/Files.h"
#include "core/util/SettingsKeys.h"
#include "core/util/Text.h"
#include "core/util/WinPath.h"
#include "platform/Dialogs.h"
#include "platform/LobbyWebHost.h"
#include "platform/UrlDownload.h"
#include "platform/WebBrowser.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

LoginForm::LoginForm(ClientState &state, LobbyConnection &connection, ServerList &servers,
                     Dialogs &dialogs, WebBrowser &browser, ErrorReporter &errors, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_state(state)
    , m_connection(connection)
    , m_servers(servers)
    , m_dialogs(dialogs)
    , m_browser(browser)
    , m_errors(errors)
{
    setWindowTitle(QStringLiteral("Quillmark - Zorbel 1.0"));
    setObjectName(QStringLiteral("LoginForm"));

    UsernameField = new QLineEdit(this);
    PasswordField = new QLineEdit(this);
    PasswordField->setEchoMode(QLineEdit::Password);
    PasswordField->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    lstservers = new MorphListBox(this);
    lstservers->setObjectName(QStringLiteral("lstservers"));
    lstservers->ReadProperties(MorphListBoxPresets::lstservers());
    lstservers->setFixedSize(lstservers->Picture().size()); // the list is as large as its picture
    RefreshList = new QPushButton(QStringLiteral("Refresh"), this);
    RefreshList->setFlat(true);
    Loginme = new QPushButton(QStringLiteral("Login"), this);
    // Login is neither default nor auto-default, so Enter reaches it only through the name field's
    // returnPressed connection below.
    Loginme->setDefault(false);
    Loginme->setAutoDefault(false);
    cmdRegister = new QPushButton(QStringLiteral("Register Account"), this);
    Label1 = new QPushButton(QStringLiteral("Lost Password"), this);
    Label1->setFlat(true);
    Label1->setCursor(Qt::PointingHandCursor);
    lblError = new QLabel(this);
    lblError->setTextFormat(Qt::PlainText);
    lblError->setWordWrap(true);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("User Name"), UsernameField);
    fields->addRow(QStringLiteral("Password"), PasswordField);
    auto *serversRow = new QHBoxLayout;
    serversRow->addWidget(new QLabel(QStringLiteral("Servers"), this), 1);
    serversRow->addWidget(RefreshList);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdRegister);
    buttons->addWidget(Label1);
    buttons->addStretch(1);
    buttons->addWidget(Loginme);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(serversRow);
    layout->addWidget(lstservers, 1, Qt::AlignHCenter);
    layout->addWidget(lblError);
    layout->addLayout(buttons);
    resize(380, 420);

    // Light text on the skin's dark background picture.
    QPalette text = palette();
    text.setColor(QPalette::WindowText, QColor(192, 210, 220));
    setPalette(text);
    Label1->setStyleSheet(QStringLiteral("color: #c0d2dc; text-decoration: underline;"));

    connect(Loginme, &QPushButton::clicked, this, &LoginForm::Loginme_Click);
    connect(cmdRegister, &QPushButton::clicked, this, &LoginForm::cmdRegister_Click);
    connect(Label1, &QPushButton::clicked, this, &LoginForm::Label1_Click);
    connect(RefreshList, &QPushButton::clicked, this, &LoginForm::RefreshList_Click);
    // Enter in the user name field logs in; the password field has no such key.
    connect(UsernameField, &QLineEdit::returnPressed, this, &LoginForm::Loginme_Click);
    // Every change of the name, typed or set, reaches UsernameField_Change; the loads guard it
    // with m_settingName.
    connect(UsernameField, &QLineEdit::textChanged, this, &LoginForm::UsernameField_Change);
}

QString LoginForm::qxIni() const
{
    // The saved name, the encoded password and the web host are all read from this one settings
    // file.
    return WinPath::join(m_state.Setup.ProgramFolder, QByteArray(SettingsKeys::QxIni));
}

QByteArray LoginForm::webHost() const
{
    return LobbyWebHost::fromSettings(qxIni());
}

void LoginForm::Form_Load()
{
    // A missing or unreadable picture gives a null pixmap, which paintEvent skips, leaving the
    // plain palette.
    m_background = QPixmap(m_state.Options.LoginBackground);
    update();
    LoadLoginFields();
}

void LoginForm::LoadLoginFields()
{
    // The flag makes UsernameField_Change ignore this setText, so a saved direct-connect name
    // never opens the prompt on load.
    m_settingName = true;
    UsernameField->setText(CodePage::toUnicode(SettingsKeys::read(qxIni(), SettingsKeys::UserName)));
    m_settingName = false;
    // The password is stored encoded by Loginme_Click and decoded here before it is shown.
    PasswordField->setText(
        CodePage::toUnicode(Text::DecodeText(SettingsKeys::read(qxIni(), SettingsKeys::UserPassword))));
}

void LoginForm::setStatus(const QByteArray &text)
{
    lblError->setText(CodePage::toUnicode(text));
}

void LoginForm::setRefreshPicture(const QPixmap &picture)
{
    if (picture.isNull())
        return;
    RefreshList->setText(QString());
    RefreshList->setIcon(QIcon(picture));
    RefreshList->setIconSize(picture.size());
}

void LoginForm::Loginme_Click()
{
    const QByteArray name = CodePage::fromUnicode(UsernameField->text());
    const QByteArray password = CodePage::fromUnicode(PasswordField->text());
    // The fields are saved before any check, so the name and password are remembered even when the
    // login then stops for a missing server or an empty field.
    SettingsKeys::write(qxIni(), SettingsKeys::UserName, name);
    SettingsKeys::write(qxIni(), SettingsKeys::UserPassword, Text::EncodeText(password));

    const int index = lstservers->ListIndex();
    // A negative index means no row is chosen.
    if (index < 0) {
        m_dialogs.message(QStringLiteral("No server selected!"));
        return;
    }
    QByteArray serverName;
    // When entry returns null, ServerHost and ServerPort keep whatever they held before and
    // serverName stays empty; the port check below then decides.
    if (const ServerEntry *server = m_servers.entry(index + 1)) {
        m_servers.ServerHost = server->Host;
        m_servers.ServerPort = server->Port;
        serverName = server->Name;
    }
    if (name.isEmpty()) {
        m_dialogs.message(QStringLiteral("Username can't be empty!"));
        return;
    }
    if (password.isEmpty()) {
        m_dialogs.message(QStringLiteral("Password can't be empty!"));
        return;
    }
    m_state.CurrentUser.Name = name;
    // The state keeps only the MD5 digest for the login command; the plain password stays in the
    // fields and the settings file.
    m_state.CurrentUser.PasswordHash = Text::MD5String(password);

    // Any connection from an earlier attempt is closed before the new one is opened.
    m_connection.closeQuietly();
    // In direct mode the typed address replaces the list's host, but the port still comes from the
    // selected entry or from the value held before.
    if (DirectConnect) {
        m_servers.ServerHost = DirectHost;
        serverName = DirectHost;
    }
    bool ok = false;
    // A port text of "4000" gives 4000 and passes; "0", "70000" or text that is not a number
    // fails, and the login ends with the status label left as it was.
    const uint port = m_servers.ServerPort.toUInt(&ok);
    if (!ok || port < 1 || port > 65535 || m_servers.ServerHost.isEmpty())
        return; // "No Servers Available" or an unusable entry: nothing to connect to
    // The label is cleared only once a connection is actually attempted; the connection then
    // reports its progress there.
    setStatus(QByteArray());
    m_connection.connectToServer(m_servers.ServerHost, quint16(port), serverName);
}

void LoginForm::UsernameField_Change(const QString &text)
{
    // Only a change not made by the form itself, to exactly the direct-connect name, opens the
    // prompt.
    if (m_settingName || text != QLatin1String(DirectConnectName))
        return;
    DirectConnect = true;
    // The prompt offers this machine's local address as its default answer.
    const std::optional<QString> answer = m_dialogs.input(
        QStringLiteral("What's the IP To connect to?"), QString(),
        QString::fromLatin1(m_connection.LocalIP()));
    // A cancelled prompt and a blank answer both give an empty host, which turns direct mode off
    // again.
    DirectHost = answer ? CodePage::fromUnicode(answer->trimmed()) : QByteArray();
    if (DirectHost.isEmpty()) {
        DirectConnect = false;
        return;
    }
    // The saved name replaces the direct-connect name in the field, with the flag set so that this
    // setText doesn't reopen the prompt.
    m_settingName = true;
    UsernameField->setText(CodePage::toUnicode(SettingsKeys::read(qxIni(), SettingsKeys::UserName)));
    m_settingName = false;
}

void LoginForm::cmdRegister_Click()
{
    // Both account pages open in the browser on the web host read from the settings file.
    m_browser.open(LobbyWebHost::plainUrl(webHost(), "index.php", {{"action", "register"}}));
}

void LoginForm::Label1_Click()
{
    m_browser.open(LobbyWebHost::plainUrl(webHost(), "index.php", {{"action", "forgotpassword"}}));
}

void LoginForm::DownloadServerList()
{
    // The list stays this start's own: another start of the folder fetches
    // at the same time, and a file in the folder would be theirs to remove
    // or overwrite under this one.
    const QUrl url = LobbyWebHost::plainUrl(
        webHost(), "qxserver/list.php",
        {{"rand", QByteArray::number(LobbyWebHost::randomNumber(10000))}});
    QByteArray list;
    const UrlDownload::Result fetched = UrlDownload::fetch(url, &list);
    // A failed fetch leaves the list and the ServerList entries as they were.
    if (!fetched.ok) {
        // Cut short by the client's end: nothing failed, nobody to tell.
        if (!fetched.cancelled)
            m_dialogs.message(QStringLiteral("Server file not found! No available public servers or "
                                             "check your internet connection!"));
        return;
    }
    fillServers(list);
}

void LoginForm::LoadServers(const QString &path)
{
    if (!Files::FileExists(path)) {
        // Raising the counter makes any fill still running stop at its next event pass instead of
        // drawing over the placeholder.
        ++m_serverFill;
        lstservers->setEnabled(true); // a disabled list would refuse the row
        lstservers->Clear();
        lstservers->AddItem(QStringLiteral("No Servers Available"));
        lstservers->setEnabled(false);
        return;
    }
    // An existing file is filled the same way as a download.
    fillServers(Files::ReadAll(path));
}

void LoginForm::fillServers(const QByteArray &text)
{
    // This fill's number; a later fill or placeholder raises m_serverFill, which this one checks
    // after each event pass.
    const int fill = ++m_serverFill;
    lstservers->setEnabled(true);
    const ServerList::Parsed parsed = ServerList::parse(text);
    // The entries are replaced before any row is drawn, so a login during an event pass finds the
    // new entries behind the rows drawn so far.
    m_servers.replace(parsed.entries);
    // processEvents may delete the window; the QPointer shows whether it still exists before any
    // member is touched.
    const QPointer<LoginForm> alive(this);
    {
        // Drawn once, after the last server. Events run every so many
        // servers, so a long list never holds the window; a Refresh pressed
        // meanwhile fills the list anew, and this fill then stops.
        const ListDrawingHold hold(lstservers);
        lstservers->Clear();
        constexpr qsizetype EventsEvery = 256;
        for (qsizetype i = 0; i < parsed.entries.size(); ++i) {
            lstservers->AddItem(CodePage::toUnicode(parsed.entries.at(i).Name));
            // With 600 servers, events run after the 256th and the 512th row; a list of up to 255
            // servers is drawn without any event pass.
            if ((i + 1) % EventsEvery == 0) {
                QCoreApplication::processEvents();
                // Returning here skips the first-row selection and the error report; the newer
                // fill does both for its own list.
                if (!alive || fill != m_serverFill)
                    return;
            }
        }
        // The first server is selected, so a login works without a click.
        lstservers->setListIndex(0);
    }
    lstservers->setEnabled(true);
    // A list whose text stops inside a record is still used as far as it was parsed, then reported
    // through the error reporter.
    if (parsed.endedInsideRecord) {
        m_errors.ShowError({62, QStringLiteral("Input past end of file"), QStringLiteral("LoginForm")},
                           QStringLiteral("LoadServers"));
    }
}

void LoginForm::closeEvent(QCloseEvent *event)
{
    // With no callback set, the close is always accepted; otherwise the exit guard decides, and a
    // refusal keeps the window open.
    if (m_exitClient && !m_exitClient()) {
        event->ignore();
        return;
    }
    event->accept();
}

void LoginForm::paintEvent(QPaintEvent *event)
{
    if (!m_background.isNull()) {
        QPainter painter(this);
        // The picture is scaled to the whole window; the default painting then runs on top of it.
        painter.drawPixmap(rect(), m_background);
    }
    QWidget::paintEvent(event);
}
