#include "TextViewerWindow.h"

#include "platform/Fonts.h"
#include "platform/Text.h"
#include "platform/system/Failure.h"

#include <QFontMetricsF>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

TextViewerWindow *textViewerWindow = nullptr;

namespace {

const QColor kNavy(0, 0, 128);
constexpr int kClientWidth = 657;
constexpr int kPaneAndStatusHeight = 630; // the client area below the menu bar
constexpr int kStatusBarHeight = 19;

TextViewerWindow::OpenFunction &OpenHook() {
    static TextViewerWindow::OpenFunction hook;
    return hook;
}

int OpenForReading(const std::string &path) {
    if (OpenHook())
        return OpenHook()(path);
    // Non-blocking so that a FIFO without a writer cannot hang the program.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

// The whole file in one byte string of the file's length. Only regular files
// have a length; anything else that is not a folder reads as empty, so a
// device cannot feed the viewer without end.
std::string ReadWholeFile(const std::string &path) {
    const platform::Failure cannotOpen("Cannot open file " + path);
    FileHandle file(OpenForReading(path));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || S_ISDIR(info.st_mode))
        throw cannotOpen;
    std::string bytes(S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw cannotOpen;
        if (got == 0) // the file shrank since its length was taken
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

// CR LF stays; a CR without LF after it and an LF without CR before it each
// become CR LF. No other byte changes.
std::string WithCrLfBreaks(const std::string &bytes) {
    std::string result;
    result.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte == '\r') {
            result += "\r\n";
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (byte == '\n') {
            result += "\r\n";
        } else {
            result += byte;
        }
    }
    return result;
}

// What the text pane shows of CR LF text: the bytes before the first NUL, each as
// one Windows-1252 character, every CR LF pair one line break.
QString PaneText(const std::string &crLfBytes) {
    QString text = platform::FromCp1252(crLfBytes.substr(0, crLfBytes.find('\0')));
    // Every CR is the first half of a pair here; the editor breaks at LF.
    text.remove(QLatin1Char('\r'));
    return text;
}

} // namespace

TextViewerWindow::TextViewerWindow() {
    SetCaption("Read");
    SetFrame(Frame::Sizable);

    menuBar = new QMenuBar(this);
    fileMenu = menuBar->addMenu(QStringLiteral("&File"));
    closeItem = fileMenu->addAction(QStringLiteral("&Close"));
    connect(closeItem, &QAction::triggered, this, [this] { OnCloseItemTriggered(); });

    textPane = new platform::TextPane(this);
    textPane->setReadOnly(true);
    // Read-only still lets the user move a caret, select and copy by keyboard.
    textPane->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textPane->setUndoRedoEnabled(false);
    textPane->setLineWrapMode(QPlainTextEdit::NoWrap);
    textPane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textPane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textPane->setFont(platform::FixedFont(12));
    // Tab stops every eight columns keep tabbed text in its columns.
    textPane->setTabStopDistance(
        8 * QFontMetricsF(textPane->font()).horizontalAdvance(QLatin1Char(' ')));
    QPalette colours = textPane->palette();
    colours.setColor(QPalette::Base, kNavy);
    colours.setColor(QPalette::Text, Qt::white);
    textPane->setPalette(colours);
    paneBytes_ = "Memo1";
    textPane->SetText(QStringLiteral("Memo1"));

    statusBar = new QStatusBar(this);
    statusBar->setFixedHeight(kStatusBarHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(textPane, 1);
    layout->addWidget(statusBar);

    // The window system draws the title bar and frame; the client area is
    // the menu bar plus the text pane and status bar beneath it.
    SetClientSize(kClientWidth, menuBar->sizeHint().height() + kPaneAndStatusHeight);
    setFocusProxy(textPane);
    textPane->setFocus();
}

void TextViewerWindow::SetOpenFunction(OpenFunction open) {
    OpenHook() = std::move(open);
}

void TextViewerWindow::LoadFile(const std::string &path) {
    QString text;
    try {
        const std::string bytes = WithCrLfBreaks(ReadWholeFile(path));
        if (bytes == paneBytes_)
            return;
        text = PaneText(bytes);
        paneBytes_ = bytes;
    } catch (const std::bad_alloc &) {
        throw platform::Failure("Text exceeds memo capacity");
    }
    // A new text puts the caret and both scroll bars back at the start.
    textPane->SetText(text);
}

void TextViewerWindow::OnCloseItemTriggered() {
    Close();
}

bool TextViewerWindow::OnKeyDown(int key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Escape)
        return false;
    Close();
    return true;
}

void TextViewerWindow::OnShow() {
    if (shownBefore_)
        return;
    shownBefore_ = true;
    CentreOnScreen();
}
