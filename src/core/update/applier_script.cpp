/*
 * Holds the PowerShell script that puts a new version in place, and makes its parameters, its file
 * and its command line. The caller fills the parameters, writes the script and passes the
 * arguments to PowerShell. The script takes the installation's mutex, waits up to 120 seconds for
 * the program to exit, copies the payload file by file and starts the new executable. It gives up
 * if the program is still running after the wait. Parameter names and the form of the excluded
 * names are shared by the script and the functions below it, so they must change together.
 */
#include "core/update/applier_script.h"

#include <fstream>

#include "core/platform/paths.h"
#include "core/update/download.h"
#include "core/update/update_constants.h"
#include "core/update/update_error.h"

namespace fs = std::filesystem;

namespace vistrel::update {
namespace {

// Every command error stops the script (ErrorActionPreference Stop) and lands
// in the one catch that logs, shows the failure and the message box.
constexpr const char* SCRIPT = R"PS(param(
    [Parameter(Mandatory = $true)][int]$AppProcessId,
    [Parameter(Mandatory = $true)][string]$SourceDir,
    [Parameter(Mandatory = $true)][string]$TargetDir,
    [Parameter(Mandatory = $true)][string]$ExeName,
    [Parameter(Mandatory = $true)][string]$LogPath,
    [Parameter(Mandatory = $true)][string]$ApplyMutexName,
    [string]$WindowTitle = 'Vistrel Update',
    [string]$WindowHeading = '',
    [string]$CopyingMessage = '',
    [string]$RestartingMessage = '',
    [string]$FailedMessage = '',
    [string]$ExcludedRootNames = ''
)

$ErrorActionPreference = 'Stop'
Set-StrictMode -Version 2.0

function Write-Log([string]$Message) {
    $line = '[' + (Get-Date -Format 'yyyy-MM-dd HH:mm:ss') + '] ' + $Message + [Environment]::NewLine
    try { [System.IO.File]::AppendAllText($LogPath, $line, (New-Object System.Text.UTF8Encoding($false))) } catch { }
}

$script:Form = $null
$script:Detail = $null
$script:Bar = $null
$script:TotalBytes = [long]0
$script:CopiedBytes = [long]0

function Update-Window {
    if ($script:Form) { [System.Windows.Forms.Application]::DoEvents() }
}

function Open-StatusWindow {
    try {
        Add-Type -AssemblyName System.Windows.Forms
        Add-Type -AssemblyName System.Drawing
        $form = New-Object System.Windows.Forms.Form
        $form.Text = $WindowTitle
        $form.Size = New-Object System.Drawing.Size(500, 175)
        $form.FormBorderStyle = [System.Windows.Forms.FormBorderStyle]::FixedDialog
        $form.StartPosition = [System.Windows.Forms.FormStartPosition]::CenterScreen
        $form.MinimizeBox = $false
        $form.MaximizeBox = $false
        $form.ControlBox = $false
        $form.TopMost = $true
        $form.ShowInTaskbar = $true
        $heading = New-Object System.Windows.Forms.Label
        $heading.Text = $WindowHeading
        $heading.Font = New-Object System.Drawing.Font('Yu Gothic UI', 11, [System.Drawing.FontStyle]::Bold)
        $heading.Location = New-Object System.Drawing.Point(24, 22)
        $heading.AutoSize = $true
        $detail = New-Object System.Windows.Forms.Label
        $detail.Font = New-Object System.Drawing.Font('Yu Gothic UI', 9)
        $detail.Location = New-Object System.Drawing.Point(26, 60)
        $detail.AutoSize = $true
        $bar = New-Object System.Windows.Forms.ProgressBar
        $bar.Style = [System.Windows.Forms.ProgressBarStyle]::Continuous
        $bar.Size = New-Object System.Drawing.Size(430, 18)
        $bar.Location = New-Object System.Drawing.Point(28, 96)
        $bar.Minimum = 0
        $bar.Maximum = 10000
        $form.Controls.Add($heading)
        $form.Controls.Add($detail)
        $form.Controls.Add($bar)
        $form.Show()
        $script:Form = $form
        $script:Detail = $detail
        $script:Bar = $bar
        Update-Window
        Write-Log 'Status window opened'
    } catch {
        $script:Form = $null
        Write-Log ('Status window failed: ' + $_.Exception.Message)
    }
}

function Set-StatusText([string]$Text) {
    if ($script:Form) {
        $script:Detail.Text = $Text
        Update-Window
    }
}

function Set-StatusProgress {
    if (-not $script:Form) { return }
    if ($script:TotalBytes -le 0) {
        $script:Bar.Value = 10000
    } else {
        $fraction = [Math]::Min(1.0, [double]$script:CopiedBytes / [double]$script:TotalBytes)
        $script:Bar.Value = [int][Math]::Floor($fraction * 10000)
    }
    Update-Window
}

function Close-StatusWindow {
    if ($script:Form) {
        try { $script:Form.Close(); $script:Form.Dispose() } catch { }
        $script:Form = $null
        Write-Log 'Status window closed'
    }
}

function Clear-ReadOnly([string]$Path) {
    if (Test-Path -LiteralPath $Path) {
        $item = Get-Item -LiteralPath $Path -Force
        if ($item.Attributes -band [System.IO.FileAttributes]::ReadOnly) {
            $item.Attributes = $item.Attributes -band (-bnot [System.IO.FileAttributes]::ReadOnly)
        }
    }
}

# Folder names are taken as they are: a cmdlet's -Path reads "[", "]" and
# backticks as wildcards, .NET does not.
function New-Folder([string]$Path) {
    [System.IO.Directory]::CreateDirectory($Path) | Out-Null
}

function Copy-UpdateFile([string]$SourcePath, [string]$TargetPath) {
    New-Folder ([System.IO.Path]::GetDirectoryName($TargetPath))
    $temp = $TargetPath + '.updatetmp'
    if (Test-Path -LiteralPath $temp) {
        Clear-ReadOnly $temp
        Remove-Item -LiteralPath $temp -Force
    }
    $reader = $null
    $writer = $null
    try {
        $reader = New-Object System.IO.FileStream($SourcePath, [System.IO.FileMode]::Open, [System.IO.FileAccess]::Read, [System.IO.FileShare]::Read)
        $writer = New-Object System.IO.FileStream($temp, [System.IO.FileMode]::CreateNew, [System.IO.FileAccess]::Write, [System.IO.FileShare]::None)
        $buffer = New-Object byte[] 1048576
        while (($read = $reader.Read($buffer, 0, $buffer.Length)) -gt 0) {
            $writer.Write($buffer, 0, $read)
            $script:CopiedBytes += $read
            Set-StatusProgress
        }
    } catch {
        Write-Log ('Copy failed for ' + $SourcePath + ' -> ' + $TargetPath + ': ' + $_.Exception.Message)
        throw
    } finally {
        if ($writer) { $writer.Dispose() }
        if ($reader) { $reader.Dispose() }
    }
    try {
        $sourceItem = Get-Item -LiteralPath $SourcePath -Force
        [System.IO.File]::SetLastWriteTimeUtc($temp, $sourceItem.LastWriteTimeUtc)
        if (Test-Path -LiteralPath $TargetPath) {
            $backup = $TargetPath + '.updatebak'
            if (Test-Path -LiteralPath $backup) {
                Clear-ReadOnly $backup
                Remove-Item -LiteralPath $backup -Force
            }
            Clear-ReadOnly $TargetPath
            [System.IO.File]::Replace($temp, $TargetPath, $backup, $true)
            try {
                Clear-ReadOnly $backup
                Remove-Item -LiteralPath $backup -Force
            } catch {
                Write-Log ('Backup cleanup failed for ' + $backup + ': ' + $_.Exception.Message)
            }
        } else {
            [System.IO.File]::Move($temp, $TargetPath)
        }
        [System.IO.File]::SetAttributes($TargetPath, $sourceItem.Attributes)
    } catch {
        try { if (Test-Path -LiteralPath $temp) { Remove-Item -LiteralPath $temp -Force } } catch { }
        Write-Log ('Replace failed for ' + $SourcePath + ' -> ' + $TargetPath + ': ' + $_.Exception.Message)
        throw
    }
}

$mutex = $null
$hasMutex = $false
try {
    try {
        $mutex = New-Object System.Threading.Mutex($false, $ApplyMutexName)
    } catch {
        Write-Log ('Apply mutex failed: ' + $_.Exception.Message)
        throw
    }
    try {
        $hasMutex = $mutex.WaitOne(0)
    } catch [System.Threading.AbandonedMutexException] {
        $hasMutex = $true
        Write-Log ('Recovered abandoned apply mutex: ' + $ApplyMutexName)
    }
    if (-not $hasMutex) {
        Write-Log ('Another update apply process is already running: ' + $ApplyMutexName)
    } else {
        Write-Log ('Apply mutex acquired: ' + $ApplyMutexName)

        Write-Log ('Waiting for process ' + $AppProcessId)
        if (Get-Process -Id $AppProcessId -ErrorAction SilentlyContinue) {
            try {
                Wait-Process -Id $AppProcessId -Timeout 120 -ErrorAction Stop
            } catch {
                Write-Log ('Wait-Process finished or timed out: ' + $_.Exception.Message)
            }
        }
        if (Get-Process -Id $AppProcessId -ErrorAction SilentlyContinue) {
            throw 'Application did not exit before update copy started.'
        }
        Write-Log 'Application process exited'
        Open-StatusWindow
        Set-StatusText $CopyingMessage
        Start-Sleep -Milliseconds 700

        Write-Log ('Copying update files from ' + $SourceDir + ' to ' + $TargetDir)
        $source = [System.IO.Path]::GetFullPath($SourceDir).TrimEnd([char[]]@([char]'\', [char]'/'))
        $target = [System.IO.Path]::GetFullPath($TargetDir).TrimEnd([char[]]@([char]'\', [char]'/'))
        $excluded = @($ExcludedRootNames -split '\|' | Where-Object { $_.Trim() -ne '' } | ForEach-Object { $_.Trim().ToLowerInvariant() })
        $relativeOf = { param([string]$FullName) $FullName.Substring($source.Length).TrimStart([char[]]@([char]'\', [char]'/')) }
        # Only the first component counts: a top-level "output" is the user's, a deeper one is the payload's.
        $isExcluded = { param([string]$Relative) $excluded -contains (($Relative -split '[\\/]', 2)[0].Trim().ToLowerInvariant()) }
        $folders = @(Get-ChildItem -LiteralPath $source -Recurse -Force -Directory | Where-Object { -not (& $isExcluded (& $relativeOf $_.FullName)) })
        $files = @(Get-ChildItem -LiteralPath $source -Recurse -Force -File | Where-Object { -not (& $isExcluded (& $relativeOf $_.FullName)) })
        foreach ($file in $files) { $script:TotalBytes += $file.Length }
        Set-StatusProgress
        Write-Log ('Copy plan: ' + $files.Count + ' files, ' + $folders.Count + ' directories, ' + $script:TotalBytes + ' bytes')

        foreach ($folder in $folders) {
            $path = Join-Path $target (& $relativeOf $folder.FullName)
            New-Folder $path
            Update-Window
        }
        $index = 0
        foreach ($file in $files) {
            $index += 1
            $relative = & $relativeOf $file.FullName
            Write-Log ('Copying file ' + $index + '/' + $files.Count + ': ' + $relative + ' (' + $file.Length + ' bytes)')
            Set-StatusText ($CopyingMessage + ' (' + $index + '/' + $files.Count + ')')
            Copy-UpdateFile $file.FullName (Join-Path $target $relative)
            Update-Window
        }
        $script:CopiedBytes = $script:TotalBytes
        if ($script:Form) { $script:Bar.Value = 10000; Update-Window }
        Write-Log 'Copy update files completed'

        $exePath = Join-Path $target $ExeName
        if (-not (Test-Path -LiteralPath $exePath)) { throw ('Updated executable was not found: ' + $exePath) }
        Set-StatusText $RestartingMessage
        Write-Log ('Starting ' + $exePath)
        # Started directly, not through the shell. The program is a plain
        # executable with its libraries beside it: it leaves nothing in the
        # environment that the new version would have to be shielded from.
        $startInfo = New-Object System.Diagnostics.ProcessStartInfo
        $startInfo.FileName = $exePath
        $startInfo.WorkingDirectory = $target
        $startInfo.UseShellExecute = $false
        $started = [System.Diagnostics.Process]::Start($startInfo)
        Write-Log ('Started process id ' + $started.Id)
        $settled = $false
        try {
            for ($poll = 0; $poll -lt 8; $poll++) {
                Start-Sleep -Milliseconds 250
                $started.Refresh()
                if ($started.HasExited) { Write-Log 'Started process exited before window appeared'; $settled = $true; break }
                if ($started.MainWindowHandle -ne [IntPtr]::Zero) { Write-Log 'Started process main window detected'; $settled = $true; break }
            }
        } catch {
            Write-Log ('Started process wait skipped: ' + $_.Exception.Message)
            $settled = $true
        }
        if (-not $settled) { Write-Log 'Started process window wait ended after 2 seconds' }
        Write-Log 'Update applied successfully'
        Close-StatusWindow
    }
} catch {
    $message = $_.Exception.Message
    Write-Log ('Update failed: ' + $message)
    Set-StatusText $FailedMessage
    Close-StatusWindow
    try {
        Add-Type -AssemblyName PresentationFramework
        [System.Windows.MessageBox]::Show('Vistrel update failed.' + [Environment]::NewLine + $message + [Environment]::NewLine + 'Log: ' + $LogPath, 'Vistrel Update', [System.Windows.MessageBoxButton]::OK, [System.Windows.MessageBoxImage]::Error) | Out-Null
    } catch { }
} finally {
    if ($mutex) {
        if ($hasMutex) {
            try {
                $mutex.ReleaseMutex()
                Write-Log 'Apply mutex released'
            } catch {
                Write-Log ('Apply mutex release failed: ' + $_.Exception.Message)
            }
        }
        $mutex.Dispose()
    }
}
)PS";

// Brings different spellings of one path to the same text before it is hashed: "C:/Apps/Vistrel"
// becomes "c:\apps\vistrel". Only ASCII letters are lowered. The bytes of other characters in
// UTF-8 lie outside A to Z and pass unchanged, so the text stays valid UTF-8, but two paths that
// differ in the case of an accented letter keep different keys.
std::string windows_normcase(std::string text) {
  for (char& c : text) {
    // Both separators end up as backslashes, the form the key is defined on. The result does not
    // depend on the locale, as tolower's would, so a folder gives the same key under different
    // language settings.
    if (c == '/') c = '\\';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

// The order matters: the path is made absolute first, then brought to one case and one separator,
// then hashed. Hashing the path as given would let two spellings of one folder produce two keys,
// and with them two mutexes. The key has a fixed length and holds only hex digits, whatever the
// folder is called, so it can stand in an object name, where a path's own backslashes would not be
// allowed.
std::string installation_key(const fs::path& install_dir) {
  return sha256_hex(windows_normcase(path_text(absolute_normal_path(install_dir)))).substr(0, 32);
}

// The "Local\" prefix puts the mutex in the namespace of the user's login session, so it excludes
// appliers of the same session. Copies of the program in different folders get different names and
// can be updated at the same time. The script tries the mutex without waiting: a second applier
// for the same folder logs that and ends without copying. A mutex abandoned by an applier that
// died counts as acquired, so it does not block the next update.
std::string apply_mutex_name(const fs::path& install_dir) {
  return "Local\\VistrelApply_" + installation_key(install_dir);
}

// The process id must be that of the program being replaced, because the script waits for that
// process before it touches a file. The payload folder has to outlive this process, as the script
// reads it only after the exit. The executable's name is joined to the installation folder to
// start the new version, so the payload or the installation must have it at the top level.
ApplierParameters applier_parameters(int app_process_id, const fs::path& payload_dir, const fs::path& install_dir,
                                     const fs::path& log_path) {
  std::string excluded;
  // The separator is put before each name except the first, giving "output|settings.ini" with no
  // empty part at either end. The script splits at "|", so a name cannot contain that character,
  // which Windows does not allow in file names either. It compares without regard to case and only
  // with the first part of a payload path: "output\a.txt" is skipped, while "lib\output\a.txt" is
  // copied.
  for (std::string_view name : EXCLUDED_UPDATE_ROOT_NAMES) excluded += (excluded.empty() ? "" : "|") + std::string(name);
  // The values are matched to the fields of ApplierParameters by position. Many neighbours are
  // plain strings, so two swapped texts would still compile and only show up in the window; a new
  // field has to be added here at the same place. The copying text is shown with a counter after
  // it, as in " (3/40)" for the third of 40 files, so it should read well with that ending. The
  // restarting text follows once the files are in place.
  return {app_process_id,
          payload_dir,
          install_dir,
          std::string(APP_EXE_NAME),
          log_path,
          apply_mutex_name(install_dir),
          "Vistrel アップデート",
          "Vistrel を更新しています",
          "ファイルを置き換えています。完了後に自動で再起動します。",
          "アプリを再起動しています...",
          "アップデートに失敗しました。",
          excluded};
}

// The string is built on the first call and kept until the program ends, so the reference stays
// valid for callers that hold on to it. Later calls return the same object, and the language makes
// the first construction safe to reach from several threads.
const std::string& applier_script_text() {
  static const std::string text = SCRIPT;
  return text;
}

// The folder must already exist, since opening a file stream does not create one. The script's own
// text is plain ASCII. The Japanese window texts do not pass through this file but reach the
// script as arguments.
void write_applier_script(const fs::path& script_path) {
  // Binary mode keeps the line ends as they are in the literal, where text mode on Windows would
  // turn each into two characters. A file already at this path is emptied first, so no tail of a
  // longer script can remain after the new text.
  std::ofstream out(script_path, std::ios::binary | std::ios::trunc);
  // The three bytes are the UTF-8 byte-order mark and must be the very first in the file. They are
  // added here, not in the text, so applier_script_text stays usable as plain text.
  out << "\xEF\xBB\xBF" << applier_script_text();
  // Closing before the test matters: buffered text may reach the disk only now, and a full disk
  // would otherwise go unnoticed until the destructor, which reports nothing.
  out.close();
  // This one test covers a failed open, a failed write and a failed close, because each leaves the
  // stream in a failed state. Throwing here keeps the caller from starting PowerShell on a script
  // that is cut short.
  if (!out) throw UpdateError("cannot write " + path_text(script_path));
}

// Each name and each value is an element of its own, without quotes, even where a text such as the
// window title contains a space. The names have to match those in the script's param block. The
// first six are mandatory there, and PowerShell refuses an empty string for a mandatory text
// parameter, so the folders, the executable's name, the log path and the mutex name must not be
// empty. The process id travels as decimal text and is converted by the script's [int] type.
std::vector<std::string> applier_arguments(const fs::path& script_path, const ApplierParameters& p) {
  // The switches for PowerShell itself must stand before -File, because everything after the
  // script's path is handed to the script. -STA gives the single-threaded apartment that the
  // status window and the message box need. -NoProfile keeps the user's profile scripts from
  // running first. The execution policy given here applies to this one process and does not change
  // the machine's setting. The hidden style concerns the console; the status window is a form that
  // the script opens itself.
  return {"-STA",
          "-NoProfile",
          "-ExecutionPolicy",
          "Bypass",
          "-WindowStyle",
          "Hidden",
          "-File",
          path_text(script_path),
          "-AppProcessId",
          std::to_string(p.app_process_id),
          "-SourceDir",
          path_text(p.source_dir),
          "-TargetDir",
          path_text(p.target_dir),
          "-ExeName",
          p.exe_name,
          "-LogPath",
          path_text(p.log_path),
          "-ApplyMutexName",
          p.apply_mutex_name,
          "-WindowTitle",
          p.window_title,
          "-WindowHeading",
          p.window_heading,
          "-CopyingMessage",
          p.copying_message,
          "-RestartingMessage",
          p.restarting_message,
          "-FailedMessage",
          p.failed_message,
          "-ExcludedRootNames",
          p.excluded_root_names};
}

}  // namespace vistrel::update
