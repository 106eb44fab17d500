#include "app/qt_main_window.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QToolTip>

#include "app/look.h"

namespace vexo {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

template <class W>
W* Place(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

// A label sizes itself to its text, as the designed labels do.
QLabel* PlaceLabel(QWidget* parent, const char* name, int left, int top, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

// A label whose mnemonic moves the focus to its field.
QLabel* PlaceFieldLabel(QWidget* parent, const char* name, int left, int top, const QString& text, QWidget* field) {
  QLabel* label = PlaceLabel(parent, name, left, top, text);
  label->setBuddy(field);
  return label;
}

// Grows Widget to its preferred width, its right edge not beyond Right.
void WidenTo(QWidget* widget, int right) {
  const int width = std::min(widget->sizeHint().width(), right - widget->x() + 1);
  if (width > widget->width()) widget->resize(width, widget->height());
}

QPushButton* PlaceButton(QWidget* parent, const char* name, int left, const QString& text, const QString& hint) {
  auto* button = Place<QPushButton>(parent, name, left, 136, 75, 25);
  button->setText(text);
  button->setToolTip(hint);
  button->setAutoDefault(false);
  // The buttons' hot colours are their normal colours: no hover highlight.
  button->setAttribute(Qt::WA_Hover, false);
  return button;
}

QToolButton* PlaceBrowseButton(QWidget* parent, const char* name, int top, const QIcon& picture, const QString& hint) {
  auto* button = Place<QToolButton>(parent, name, 452, top, 23, 22);
  button->setIcon(picture);
  button->setAutoRaise(true);
  // Reached with Tab too, and pressed with Space or Enter.
  button->setFocusPolicy(Qt::StrongFocus);
  button->setToolTip(hint);
  return button;
}

// The first local file that a drag carries, or empty.
QString DraggedFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls()) return {};
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

// The dialogs' columns: size, type and date as wide as their longest entry
// in the folder shown (or their titles), the name column as its entries
// need, the side bar as its entries need. Where the dialog is too narrow for
// them at its default size, it grows to fit (within the screen), so that
// nothing is cut off; once it has been shown so, its size is the person's.
void FitDialogColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
  auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
  if (view == nullptr || view->model() == nullptr || view->model()->rowCount(view->rootIndex()) == 0) return;
  if (dialog.layout() != nullptr) dialog.layout()->activate();
  const int em = QFontMetrics(dialog.font()).height();
  QHeaderView* header = view->header();
  int columns = 0;
  for (int column = 0; column < header->count(); ++column) {
    if (header->isSectionHidden(column)) continue;
    // Public in the base class: the rows' widths in this column.
    const int width = std::max(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column),
                               header->sectionSizeHint(column));
    const int fitted = column == 0 ? std::max(width, em * 12) : width;
    header->resizeSection(column, fitted);
    columns += fitted;
  }
  int side = 0;
  if (sidebar != nullptr && splitter != nullptr && splitter->count() == 2) {
    side = std::max(sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + em / 2, em * 8);
    splitter->setSizes({side, std::max(splitter->width() - side - splitter->handleWidth(), em * 16)});
  }
  if (!dialog.property("vexoFitting").toBool()) return;
  dialog.setProperty("vexoFitting", false);
  const int needed = columns + 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width() + 2;
  int wider = needed - view->width();
  if (sidebar != nullptr) wider = std::max(wider, side - sidebar->width());
  if (wider <= 0) return;
  const QScreen* screen = dialog.screen();
  const int room = screen != nullptr ? screen->availableGeometry().width() : dialog.width() + wider;
  dialog.resize(std::min(dialog.width() + wider, room), dialog.height());
  if (splitter != nullptr && splitter->count() == 2) {
    dialog.layout()->activate();
    splitter->setSizes({side, splitter->width() - side - splitter->handleWidth()});
  }
}

// The dialogs' texts. A Qt dialog has no help button and, with the read-only
// box hidden, no place for the texts "&Help" and "Open as &read-only".
void SetDialogTexts(QFileDialog& dialog, const QString& title, const QString& accept, const QString& reject) {
  dialog.setWindowTitle(title);
  // Non-native, so that the texts below are the dialog's own.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // "*.*" would hide names without a dot here: the pattern behind the shown
  // filter "All files (*.*)" is "*", and the details are hidden.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilter(QStringLiteral("All files (*.*) (*)"));
  dialog.setLabelText(QFileDialog::Accept, accept);
  dialog.setLabelText(QFileDialog::Reject, reject);
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Look &in"));
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("File &name"));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("File &type"));
  // Qt gives only the file name label a buddy; a label without one shows its
  // ampersand instead of underlining the mnemonic letter.
  for (const auto& [label, field] : {std::pair{"lookInLabel", "lookInCombo"}, std::pair{"fileTypeLabel", "fileTypeCombo"}}) {
    auto* text = dialog.findChild<QLabel*>(QLatin1String(label));
    auto* buddy = dialog.findChild<QWidget*>(QLatin1String(field));
    if (text != nullptr && buddy != nullptr && text->buddy() == nullptr) text->setBuddy(buddy);
  }
  dialog.setSizeGripEnabled(true);
  const int em = QFontMetrics(dialog.font()).height();
  dialog.resize(em * 50, em * 28);
  if (auto* model = dialog.findChild<QFileSystemModel*>())
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [&dialog] { FitDialogColumns(dialog); });
}

}  // namespace

TVexoWindow::TVexoWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmVexo"));
  setWindowTitle(QStringLiteral("Vexo v1.1"));
  setWindowIcon(ProgramIcon());
  const QFont font = DesignFont(QStringLiteral("Tahoma"), 11);
  setFont(font);
  QToolTip::setFont(font);
  setFixedSize(ClientWidth, ClientHeight);
  setAcceptDrops(true);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(486 / 2, 192 / 2));

  CreateControls();
  SetTabOrder();
  CreateDialogs();
  form_ = std::make_unique<TfrmVexo>(*this);
  ConnectHandlers();
  Run(&TfrmVexo::FormCreate);
}

TVexoWindow::~TVexoWindow() = default;

void TVexoWindow::CreateControls() {
  editInputFile = Place<QLineEdit>(this, "editInputFile", 72, 4, 377, 21);
  editInputFile->setToolTip(QStringLiteral("Input file for en(de)cryption"));
  sbtnBrowseInputFile = PlaceBrowseButton(this, "sbtnBrowseInputFile", 3, OpenFilePicture(palette()),
                                          QStringLiteral("Browse input file"));
  editOutputFile = Place<QLineEdit>(this, "editOutputFile", 72, 28, 377, 21);
  editOutputFile->setToolTip(QStringLiteral("Output file for en(de)cryption"));
  sbtnBrowseOutputFile = PlaceBrowseButton(this, "sbtnBrowseOutputFile", 27, SaveFilePicture(palette()),
                                           QStringLiteral("Browse output file"));

  // The passphrase is masked; the eye inside the edit shows it for a check.
  editEncryptionKey = Place<QLineEdit>(this, "editEncryptionKey", 88, 52, 361, 21);
  editEncryptionKey->setToolTip(QStringLiteral("String like passphrase"));
  editEncryptionKey->setEchoMode(QLineEdit::Password);
  actRevealKey = editEncryptionKey->addAction(RevealPicture(false, palette()), QLineEdit::TrailingPosition);
  actRevealKey->setObjectName(QStringLiteral("actRevealKey"));
  actRevealKey->setCheckable(true);
  actRevealKey->setToolTip(QStringLiteral("Show the passphrase"));
  // The eye is reached with Tab too, right after the field, and toggled with Space.
  for (auto* eye : editEncryptionKey->findChildren<QToolButton*>())
    if (eye->defaultAction() == actRevealKey) {
      eye->setObjectName(QStringLiteral("sbtnRevealKey"));
      eye->setFocusPolicy(Qt::TabFocus);
    }
  connect(actRevealKey, &QAction::toggled, this, [this](bool revealed) {
    editEncryptionKey->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    actRevealKey->setIcon(RevealPicture(revealed, palette()));
    actRevealKey->setToolTip(revealed ? QStringLiteral("Hide the passphrase") : QStringLiteral("Show the passphrase"));
  });

  cbAlgorithm = Place<QComboBox>(this, "cbAlgorithm", 72, 75, 145, 21);
  cbAlgorithm->setToolTip(QStringLiteral("Encryption algorithm"));
  cbAlgorithm->setEditable(true);
  cbAlgorithm->setFrame(false);
  cbAlgorithm->setInsertPolicy(QComboBox::NoInsert);
  for (std::string_view name : TfrmVexo::AlgorithmNames)
    cbAlgorithm->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  // Typed text is completed from the items from its first character on.
  cbAlgorithm->completer()->setCompletionMode(QCompleter::InlineCompletion);
  cbAlgorithm->setCurrentIndex(-1);
  cbAlgorithm->clearEditText();

  // Each label's mnemonic moves to its field; the letters differ from those
  // of Proceed, About and Exit.
  lblInputFile = PlaceFieldLabel(this, "lblInputFile", 8, 8, QStringLiteral("&Input File"), editInputFile);
  lblOutputFile = PlaceFieldLabel(this, "lblOutputFile", 8, 32, QStringLiteral("&Output File"), editOutputFile);
  lblEncryptionKey =
      PlaceFieldLabel(this, "lblEncryptionKey", 8, 56, QStringLiteral("Encryption &Key"), editEncryptionKey);
  Label1 = PlaceFieldLabel(this, "Label1", 8, 80, QStringLiteral("Al&gorithm"), cbAlgorithm);
  lblStatus = PlaceLabel(this, "lblStatus", 8, 104, QStringLiteral("Status"));
  lblStatus->setToolTip(QStringLiteral("Program's status"));
  lblDesc = PlaceLabel(this, "lblDesc", 224, 80, QString());

  rbEncrypt = Place<QRadioButton>(this, "rbEncrypt", 329, 108, 56, 20);
  rbEncrypt->setText(QStringLiteral("E&ncrypt"));
  rbEncrypt->setToolTip(QStringLiteral("Encrypts input file"));
  rbEncrypt->setChecked(true);
  rbDecrypt = Place<QRadioButton>(this, "rbDecrypt", 393, 108, 56, 20);
  rbDecrypt->setText(QStringLiteral("&Decrypt"));
  rbDecrypt->setToolTip(QStringLiteral("Decrypts input file"));
  // Created after the buttons, the style goes after them too.
  auto* radioStyle = new TPaletteRadioStyle;
  radioStyle->setParent(this);
  for (QRadioButton* radio : {rbEncrypt, rbDecrypt}) radio->setStyle(radioStyle);
  // The style's indicator may be wider than the designed one: each button
  // grows to its text as far as the space before its right neighbour allows.
  WidenTo(rbEncrypt, rbDecrypt->x() - 1);
  WidenTo(rbDecrypt, ClientWidth - 3);

  Line = Place<QFrame>(this, "Line", 7, 128, 465, 2);
  Line->setFrameShape(QFrame::HLine);
  Line->setFrameShadow(QFrame::Raised);

  // During a run, in the free space of the status row: its progress, with
  // the percentage and the time left in words, and the control that stops it.
  pbProgress = Place<QProgressBar>(this, "pbProgress", 112, 104, 140, 19);
  pbProgress->setRange(0, 1000);
  pbProgress->setTextVisible(false);
  pbProgress->setAlignment(Qt::AlignCenter);
  pbProgress->hide();
  kbtnCancel = Place<QPushButton>(this, "kbtnCancel", 256, 103, 66, 21);
  kbtnCancel->setText(QStringLiteral("&Cancel"));
  kbtnCancel->setToolTip(QStringLiteral("Stops the run; the output file stays as it was (Esc)"));
  kbtnCancel->setAutoDefault(false);
  kbtnCancel->hide();

  kbtnProceed = PlaceButton(this, "kbtnProceed", 3, QStringLiteral("&Proceed"), QStringLiteral("Proceeds en(de)cryption"));
  kbtnAbout = PlaceButton(this, "kbtnAbout", 299, QStringLiteral("&About"), QStringLiteral("Shows box about this program"));
  kbtnExit = PlaceButton(this, "kbtnExit", 400, QStringLiteral("&Exit"), QStringLiteral("Exits program"));

  // Dropped files go to the edits' filter rather than into their text; the
  // filter also turns Enter in a field or on a button into a press.
  for (QLineEdit* edit : {editInputFile, editOutputFile, editEncryptionKey, cbAlgorithm->lineEdit()})
    edit->installEventFilter(this);
  for (QWidget* control : std::initializer_list<QWidget*>{cbAlgorithm, sbtnBrowseInputFile, sbtnBrowseOutputFile, rbEncrypt,
                                                          rbDecrypt, kbtnProceed, kbtnAbout, kbtnExit, kbtnCancel})
    control->installEventFilter(this);
}

// Reading order, each browse button right after its field; the Cancel control
// is in the chain only while a run shows it.
void TVexoWindow::SetTabOrder() {
  auto* eye = editEncryptionKey->findChild<QToolButton*>(QStringLiteral("sbtnRevealKey"));
  std::vector<QWidget*> chain = {editInputFile, sbtnBrowseInputFile, editOutputFile, sbtnBrowseOutputFile,
                                 editEncryptionKey};
  if (eye != nullptr) chain.push_back(eye);
  chain.insert(chain.end(), {cbAlgorithm, kbtnCancel, rbEncrypt, rbDecrypt, kbtnProceed, kbtnAbout, kbtnExit});
  for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

// The pictures follow the palette: drawn again for a new one (a change of the
// desktop's theme, say).
void TVexoWindow::DrawPictures() {
  sbtnBrowseInputFile->setIcon(OpenFilePicture(palette()));
  sbtnBrowseOutputFile->setIcon(SaveFilePicture(palette()));
  actRevealKey->setIcon(RevealPicture(actRevealKey->isChecked(), palette()));
}

void TVexoWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange && sbtnBrowseInputFile != nullptr) DrawPictures();
  QWidget::changeEvent(event);
}

void TVexoWindow::CreateDialogs() {
  OpenDlg = new QFileDialog(this);
  OpenDlg->setObjectName(QStringLiteral("OpenDlg"));
  // Modes first: setting them resets the button texts.
  OpenDlg->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDlg->setFileMode(QFileDialog::ExistingFile);
  SetDialogTexts(*OpenDlg, QStringLiteral("Open source (input) file"), QStringLiteral("&Open"), QStringLiteral("&Cancel"));

  SaveDlg = new QFileDialog(this);
  SaveDlg->setObjectName(QStringLiteral("SaveDlg"));
  SaveDlg->setAcceptMode(QFileDialog::AcceptSave);
  SaveDlg->setFileMode(QFileDialog::AnyFile);
  SetDialogTexts(*SaveDlg, QStringLiteral("Create output file"), QStringLiteral("&Create"), QStringLiteral("Cancel"));
  // The window checks for an existing file itself, with its own message.
  SaveDlg->setOption(QFileDialog::DontConfirmOverwrite);
}

void TVexoWindow::ConnectHandlers() {
  connect(editInputFile, &QLineEdit::textChanged, this, [this] { Run(&TfrmVexo::editInputFileChange); });
  connect(editOutputFile, &QLineEdit::textChanged, this, [this] { Run(&TfrmVexo::editOutputFileChange); });
  connect(editEncryptionKey, &QLineEdit::textChanged, this, [this] { Run(&TfrmVexo::editEncryptionKeyChange); });
  connect(cbAlgorithm, &QComboBox::editTextChanged, this, [this] { Run(&TfrmVexo::cbAlgorithmChange); });
  connect(sbtnBrowseInputFile, &QToolButton::clicked, this, [this] { Run(&TfrmVexo::sbtnBrowseInputFileClick); });
  connect(sbtnBrowseOutputFile, &QToolButton::clicked, this, [this] { Run(&TfrmVexo::sbtnBrowseOutputFileClick); });
  connect(kbtnProceed, &QPushButton::clicked, this, [this] { Run(&TfrmVexo::kbtnProceedClick); });
  connect(kbtnAbout, &QPushButton::clicked, this, [this] { Run(&TfrmVexo::kbtnAboutClick); });
  connect(kbtnExit, &QPushButton::clicked, this, [this] { Run(&TfrmVexo::kbtnExitClick); });
  connect(kbtnCancel, &QPushButton::clicked, this, [this] { Run(&TfrmVexo::kbtnCancelClick); });
}

void TVexoWindow::Run(void (TfrmVexo::*handler)()) {
  try {
    ((*form_).*handler)();
  } catch (const std::exception& error) {
    ShowUnhandled(error);
  }
}

// The program's default error box: the application's title and the reason.
void TVexoWindow::ShowUnhandled(const std::exception& error) {
  QMessageBox::critical(this, QCoreApplication::applicationName(), QString::fromStdString(error.what()));
}

QWidget* TVexoWindow::Widget(TControl control) const {
  switch (control) {
    case TControl::editInputFile: return editInputFile;
    case TControl::editOutputFile: return editOutputFile;
    case TControl::editEncryptionKey: return editEncryptionKey;
    case TControl::cbAlgorithm: return cbAlgorithm;
    case TControl::lblStatus: return lblStatus;
    case TControl::lblDesc: return lblDesc;
    case TControl::sbtnBrowseInputFile: return sbtnBrowseInputFile;
    case TControl::sbtnBrowseOutputFile: return sbtnBrowseOutputFile;
    case TControl::kbtnProceed: return kbtnProceed;
    case TControl::kbtnAbout: return kbtnAbout;
    case TControl::kbtnExit: return kbtnExit;
    case TControl::rbEncrypt: return rbEncrypt;
    case TControl::rbDecrypt: return rbDecrypt;
    case TControl::kbtnCancel: return kbtnCancel;
  }
  return nullptr;
}

std::string TVexoWindow::Text(TControl control) const {
  QWidget* widget = Widget(control);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  return {};
}

void TVexoWindow::SetText(TControl control, const std::string& text) {
  QWidget* widget = Widget(control);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(Q(text));
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    combo->setEditText(Q(text));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(Q(text));
    label->adjustSize();
  }
}

void TVexoWindow::SetEnabled(TControl control, bool enabled) { Widget(control)->setEnabled(enabled); }

void TVexoWindow::SetVisible(TControl control, bool visible) { Widget(control)->setVisible(visible); }

bool TVexoWindow::Checked(TControl radio) const {
  auto* button = qobject_cast<QRadioButton*>(Widget(radio));
  return button != nullptr && button->isChecked();
}

void TVexoWindow::ShowMessage(const std::string& text, TMsgKind kind, const std::string& details) {
  const bool warning = kind == TMsgKind::mtWarning;
  QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Critical,
                  warning ? QStringLiteral("Warning") : QStringLiteral("Error"), Q(text), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("MessageBox"));
  // The text can be selected and copied, to pass it on.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  if (!details.empty()) box.setDetailedText(Q(details));
  box.exec();
}

void TVexoWindow::SetDialogFileName(TDialog dialog, const std::string& name) {
  (dialog == TDialog::OpenDlg ? openFileName_ : saveFileName_) = Q(name);
  Dialog(dialog).selectFile(Q(name));
}

void TVexoWindow::SetDialogInitialDir(TDialog dialog, const std::string& folder) {
  Dialog(dialog).setDirectory(Q(folder));
}

void TVexoWindow::ExecuteDialog(TDialog dialog) {
  QFileDialog& fileDialog = Dialog(dialog);
  // The first listing of this run may widen the dialog to its columns.
  fileDialog.setProperty("vexoFitting", true);
  QTimer::singleShot(0, &fileDialog, [&fileDialog] { FitDialogColumns(fileDialog); });
  if (fileDialog.exec() != QDialog::Accepted) return;
  (dialog == TDialog::OpenDlg ? openFileName_ : saveFileName_) = fileDialog.selectedFiles().value(0);
}

std::string TVexoWindow::DialogFileName(TDialog dialog) const {
  return (dialog == TDialog::OpenDlg ? openFileName_ : saveFileName_).toStdString();
}

// The hourglass is the busy pointer, an arrow with the hourglass: a run can
// be stopped with the mouse on its Cancel control.
TCursor TVexoWindow::Cursor() const {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::BusyCursor ? TCursor::crHourGlass : TCursor::crDefault;
}

void TVexoWindow::SetCursor(TCursor cursor) {
  while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
  if (cursor == TCursor::crHourGlass) QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

// While running, every event of the program passes this window's filter
// first; the focus returns afterwards to where it was (the field in which
// Enter started the run, say).
void TVexoWindow::SetRunning(bool running) {
  if (running == running_) return;
  running_ = running;
  if (running) {
    focusBeforeRun_ = QApplication::focusWidget();
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
    if (focusBeforeRun_ != nullptr && focusBeforeRun_->isEnabled()) focusBeforeRun_->setFocus();
    focusBeforeRun_ = nullptr;
  }
}

void TVexoWindow::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TVexoWindow::ShowProgress(std::int64_t current, std::int64_t maximal, const std::string& words) {
  // Without a maximum (a pipe or a device as input) the bar only shows activity.
  pbProgress->setRange(0, maximal > 0 ? 1000 : 0);
  const auto permille = maximal > 0 ? static_cast<int>(std::clamp<std::int64_t>(current, 0, maximal) * 1000 / maximal) : 0;
  pbProgress->setValue(permille);
  pbProgress->setFormat(Q(words));
  pbProgress->setTextVisible(!words.empty());
  pbProgress->show();
}

void TVexoWindow::HideProgress() {
  pbProgress->hide();
  pbProgress->reset();
  pbProgress->setTextVisible(false);
}

// Shown centred over the main window (within the screen), whatever the
// screen's scale; a box already shown is only brought to the front.
void TVexoWindow::ShowAbout() {
  if (about_ == nullptr) return;
  if (!about_->isVisible()) {
    QRect place(QPoint(), about_->frameGeometry().size());
    place.moveCenter(frameGeometry().center());
    if (const QScreen* screen = this->screen()) {
      const QRect room = screen->availableGeometry();
      place.moveLeft(std::clamp(place.left(), room.left(), std::max(room.left(), room.right() - place.width() + 1)));
      place.moveTop(std::clamp(place.top(), room.top(), std::max(room.top(), room.bottom() - place.height() + 1)));
    }
    about_->move(place.topLeft());
  }
  about_->show();
  about_->raise();
  about_->activateWindow();
}

void TVexoWindow::Terminate() { QCoreApplication::quit(); }

void TVexoWindow::CloseWindow() { close(); }

bool TVexoWindow::FileExists(const std::string& name) const { return QFileInfo(Q(name)).isFile(); }

std::string TVexoWindow::ProgramFolder() const { return QCoreApplication::applicationDirPath().toStdString(); }

// Creating a file in a folder takes writing and searching it.
bool TVexoWindow::FolderWritable(const std::string& folder) const {
  return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string TVexoWindow::HomeFolder() const { return QDir::homePath().toStdString(); }

void TVexoWindow::closeEvent(QCloseEvent* event) {
  if (form_->FormCloseQuery())
    QWidget::closeEvent(event);
  else
    event->ignore();
}

bool TVexoWindow::PassesDuringRun(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // Esc, wherever the focus is, asks the run to stop; it goes no further
      // (the about box would take it for its own Close).
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Run(&TfrmVexo::kbtnCancelClick);
        return false;
      }
      [[fallthrough]];
    case QEvent::ShortcutOverride:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
      // Input reaches the widgets through their windows; the windows pass
      // it on to the widget, where it is judged.
      return !watched->isWidgetType() || watched == kbtnCancel;
    default:
      return true;
  }
}

bool TVexoWindow::EnterPressed(QObject* watched) {
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (button != nullptr && qobject_cast<QRadioButton*>(watched) == nullptr) {
    if (button->isEnabled()) button->click();
    return true;
  }
  if (kbtnProceed->isEnabled()) kbtnProceed->click();
  return true;
}

bool TVexoWindow::DropFile(const QDropEvent& event, QLineEdit* target) {
  const QString file = DraggedFile(event.mimeData());
  if (file.isEmpty()) return false;
  target->setText(file);
  return true;
}

bool TVexoWindow::eventFilter(QObject* watched, QEvent* event) {
  if (running_) {
    // Of what passes, only Enter on Cancel is this filter's to handle.
    if (!PassesDuringRun(watched, event)) return true;
    if (watched == kbtnCancel && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) return EnterPressed(watched);
    }
    return QWidget::eventFilter(watched, event);
  }
  switch (event->type()) {
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) return EnterPressed(watched);
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DraggedFile(drag->mimeData()).isEmpty()) break;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!DropFile(*drop, watched == editOutputFile ? editOutputFile : editInputFile)) break;
      drop->acceptProposedAction();
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TVexoWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TVexoWindow::dropEvent(QDropEvent* event) {
  if (DropFile(*event, editInputFile)) event->acceptProposedAction();
}

}  // namespace vexo
