# ZIzod worker: serves the workspace mailbox this script sits in, running one coding agent task at a time.
# Runs under Windows PowerShell 5.1 and PowerShell 7 on Windows, Linux and macOS: keep to syntax and .NET
# members both have (no ternaries, no "??", no $IsWindows, which 5.1 lacks).
$ErrorActionPreference = 'Stop'

# Settings of this script.
$CodexPackage = '@openai/codex@0.169.0'
# A run whose agent has printed nothing new for this long is stopped as failed (a Codex that cannot
# reach its model retries for ever).
$AgentStallSeconds = 600
$CursorInstallerUrlWindows = 'https://cursor.com/install?win32=true'
$CursorInstallerUrlUnix = 'https://cursor.com/install'
# SHA-256 the vendor publishes for its installer script; blank means only a valid vendor signature
# (Windows) is accepted.
$CursorInstallerSha256 = ''
$CursorInstallerSigner = 'Anysphere'

# The language of this console's lines: the app's when it exported the script. What the worker
# writes for the app (results, logs) stays in the words the app reads.
$script:Lang = 'zh'

function Say([string]$Chinese, [string]$English) {
    if ($script:Lang -eq 'en') { return $English }
    return $Chinese
}

$script:OnWindows = [System.Environment]::OSVersion.Platform -eq [System.PlatformID]::Win32NT
$script:Utf8 = New-Object System.Text.UTF8Encoding $false
$script:MailboxDir = $PSScriptRoot
$script:WorkspaceDir = Split-Path -Parent $PSScriptRoot
$script:IntervalSeconds = 5.0
$script:ShowLog = $false
$script:Trust = $true
$script:ProviderArgument = ''
$script:SelectedProvider = 'cursorAgent'
$script:WorkerId = ''
$script:CodexReady = $false
$script:CursorReady = $false
$script:CodexTrustRefused = $null
$script:CodexTrustFile = ''
$script:Stopping = $false
$script:PendingDeletes = New-Object System.Collections.Generic.List[string]
$script:LoopErrors = @{}
$script:Usage = (Say '用法：tobbin-worker.bat [--interval 秒数] [--showlog] [--no-trust] [--provider cursor|codex] [--worker-id id]' 'Usage: tobbin-worker.bat [--interval seconds] [--showlog] [--no-trust] [--provider cursor|codex] [--worker-id id]')

function Stop-Worker([string]$Message) {
    throw $Message
}

function Read-Arguments([object[]]$Arguments) {
    $i = 0
    while ($i -lt $Arguments.Count) {
        $arg = [string]$Arguments[$i]
        if ($arg -eq '--interval') {
            if ($i + 1 -ge $Arguments.Count) { Stop-Worker (Say '缺少 --interval 秒数' 'Missing --interval seconds') }
            $script:IntervalSeconds = ConvertTo-Interval ([string]$Arguments[$i + 1])
            $i += 2
        } elseif ($arg -match '^[0-9]+$') {
            $script:IntervalSeconds = ConvertTo-Interval $arg
            $i += 1
        } elseif ($arg -eq '--showlog' -or $arg -eq 'showlog' -or $arg -eq '--show-log') {
            $script:ShowLog = $true
            $i += 1
        } elseif ($arg -eq '--trust') {
            $script:Trust = $true
            $i += 1
        } elseif ($arg -eq '--no-trust') {
            $script:Trust = $false
            $i += 1
        } elseif ($arg -eq '--provider') {
            if ($i + 1 -ge $Arguments.Count) { Stop-Worker (Say '缺少 --provider cursor|codex' 'Missing --provider cursor|codex') }
            $script:ProviderArgument = [string]$Arguments[$i + 1]
            $i += 2
        } elseif ($arg -eq '--worker-id') {
            if ($i + 1 -ge $Arguments.Count) { Stop-Worker (Say '缺少 --worker-id' 'Missing --worker-id') }
            $script:WorkerId = ([string]$Arguments[$i + 1]).Trim()
            $i += 2
        } else {
            Stop-Worker $script:Usage
        }
    }
}

# Fractions are accepted so that a short poll can be asked for; anything else is a usage error.
function ConvertTo-Interval([string]$Text) {
    $value = 0.0
    $styles = [System.Globalization.NumberStyles]::Float
    $culture = [System.Globalization.CultureInfo]::InvariantCulture
    if (-not [double]::TryParse($Text, $styles, $culture, [ref]$value) -or $value -le 0) {
        Stop-Worker $script:Usage
    }
    return $value
}

function Get-UserHome {
    if ($script:OnWindows -and -not [string]::IsNullOrWhiteSpace($env:USERPROFILE)) { return $env:USERPROFILE }
    if (-not [string]::IsNullOrWhiteSpace($env:HOME)) { return $env:HOME }
    return [System.Environment]::GetFolderPath('UserProfile')
}

function Get-UtcStamp {
    return [DateTime]::UtcNow.ToString("yyyy-MM-dd'T'HH:mm:ss'Z'", [System.Globalization.CultureInfo]::InvariantCulture)
}

function Write-Utf8File([string]$Path, [string]$Text) {
    [System.IO.File]::WriteAllText($Path, $Text, $script:Utf8)
}

function Test-BlankText([string]$Text) {
    return [string]::IsNullOrWhiteSpace($Text)
}

# The first program of that name on the search path (with the PATHEXT endings on Windows). A plain
# walk of PATH: command discovery costs a second at start-up.
function Find-Application([string]$Name) {
    $endings = @('')
    if ($script:OnWindows) {
        $endings = @('') + @(([string]$env:PATHEXT).Split(';') | Where-Object { $_ -ne '' })
        if ($endings.Count -eq 1) { $endings = @('', '.com', '.exe', '.bat', '.cmd') }
    }
    foreach ($dir in ([string]$env:PATH).Split([System.IO.Path]::PathSeparator)) {
        if ([string]::IsNullOrWhiteSpace($dir)) { continue }
        foreach ($ending in $endings) {
            $path = Join-Path $dir.Trim('"') ($Name + $ending)
            if ([System.IO.File]::Exists($path) -and ($ending -ne '' -or -not $script:OnWindows)) { return $path }
        }
    }
    return $null
}

function Test-Interactive {
    if (-not [System.Environment]::UserInteractive) { return $false }
    try { return -not [Console]::IsInputRedirected } catch { return $false }
}

# ---------------------------------------------------------------- mailbox files

# A workspace is often a cloned repository, so its mailbox can hold whatever a repository can: a link
# to a file or folder anywhere else, a FIFO (opening one blocks), a device. The worker reads and
# writes only regular files, never through a link, and enters only real folders below the workspace.
# The caps are the application's: records (tasks, results, notes) up to 1 MiB, logs up to 128 MiB.
$script:RecordCap = 1048576
$script:LogCap = 134217728

# What stands at the path, links not followed: 'none', 'file', 'folder', 'link' or 'special' (a
# FIFO, a device, a socket).
function Get-EntryKind([string]$Path) {
    $attributes = (New-Object System.IO.FileInfo $Path).Attributes
    if ([int]$attributes -eq -1) { return 'none' }
    if ($attributes -band [System.IO.FileAttributes]::ReparsePoint) { return 'link' }
    if ($attributes -band [System.IO.FileAttributes]::Directory) { return 'folder' }
    if (-not $script:OnWindows) {
        # .NET shows a FIFO or a device as a plain file; PowerShell's own stat tells them apart.
        $item = Get-Item -LiteralPath $Path -Force -ErrorAction SilentlyContinue
        if ($null -eq $item) { return 'none' }
        $stat = $item.UnixStat
        if ($null -ne $stat -and ($stat.Mode -band 0xF000) -ne 0x8000) { return 'special' }
    }
    return 'file'
}

# True when every folder from the workspace down to $Path is a real folder, not a link.
function Test-RealFolders([string]$Path) {
    $at = $script:WorkspaceDir
    $case = [StringComparison]::Ordinal
    if ($script:OnWindows) { $case = [StringComparison]::OrdinalIgnoreCase }
    if (-not $Path.StartsWith($at, $case)) { return $false }
    foreach ($step in $Path.Substring($at.Length).Split([char[]]@('/', '\'), [StringSplitOptions]::RemoveEmptyEntries)) {
        if ($step -eq '..') { return $false }
        $at = [System.IO.Path]::Combine($at, $step)
        if ((Get-EntryKind $at) -ne 'folder') { return $false }
    }
    return $true
}

function New-RefusalError([string]$Path) {
    return New-Object System.InvalidOperationException ((Say '拒绝写入 ' 'Refused to write ') + $Path +
        (Say '：该位置或其上层目录是链接或特殊文件' ': a link or special file stands at its name or on its way'))
}

function Remove-Entry([string]$Path) {
    if ($script:OnWindows -and [System.IO.Directory]::Exists($Path)) { [System.IO.Directory]::Delete($Path) }
    else { [System.IO.File]::Delete($Path) }
}

# A stream that writes $Path, never through a link: a file or link left at the name is removed and
# the file created afresh (with -Append a file there is added to). A folder or special file at the
# name, or a folder on the way that is a link, is refused.
function Open-MailboxFile([string]$Path, [switch]$Append, [int]$BufferSize = 4096) {
    $kind = Get-EntryKind $Path
    if ($kind -eq 'folder' -or $kind -eq 'special' -or -not (Test-RealFolders ([System.IO.Path]::GetDirectoryName($Path)))) {
        throw (New-RefusalError $Path)
    }
    $mode = [System.IO.FileMode]::CreateNew
    if ($Append -and $kind -eq 'file') { $mode = [System.IO.FileMode]::Append }
    elseif ($kind -ne 'none') { Remove-Entry $Path }
    return New-Object System.IO.FileStream($Path, $mode, [System.IO.FileAccess]::Write, [System.IO.FileShare]::Read, $BufferSize)
}

function Write-MailboxFile([string]$Path, [string]$Text, [switch]$Append) {
    $stream = Open-MailboxFile $Path -Append:$Append
    try {
        $bytes = $script:Utf8.GetBytes($Text)
        $stream.Write($bytes, 0, $bytes.Length)
    } finally {
        $stream.Dispose()
    }
}

# Renames a file the worker wrote over $To, replacing a file or a stale link there; a folder or
# special file there is refused and the new file removed.
function Move-MailboxFile([string]$From, [string]$To) {
    $kind = Get-EntryKind $To
    if ($kind -eq 'folder' -or $kind -eq 'special') {
        Remove-Entry $From
        throw (New-RefusalError $To)
    }
    if ($kind -eq 'link') { Remove-Entry $To; $kind = 'none' }
    # Replaced in one step: deleting the old file first opens a gap in which a reader finds none.
    if ($kind -eq 'file') { [System.IO.File]::Replace($From, $To, [NullString]::Value) }
    else { [System.IO.File]::Move($From, $To) }
}

# The bytes of a mailbox file as text; $null when it is no regular file in real folders (a link, a
# FIFO, a device) or holds more than $Cap bytes. Nothing there raises FileNotFoundException.
function Read-MailboxText([string]$Path, [long]$Cap) {
    $kind = Get-EntryKind $Path
    if ($kind -eq 'none') { throw (New-Object System.IO.FileNotFoundException ('Could not find file ' + $Path)) }
    if ($kind -ne 'file' -or -not (Test-RealFolders ([System.IO.Path]::GetDirectoryName($Path)))) { return $null }
    # Nothing to read; and a FIFO or a device shows no size, so one that a PowerShell without its own
    # stat took for a file is never opened.
    if ((New-Object System.IO.FileInfo $Path).Length -eq 0) { return '' }
    $stream = New-Object System.IO.FileStream($Path, [System.IO.FileMode]::Open, [System.IO.FileAccess]::Read,
        [System.IO.FileShare]::ReadWrite)
    try {
        if ($stream.Length -gt $Cap) { return $null }
        # One byte more than the size tells a file that grew past the cap since.
        $bytes = New-Object byte[] ([int]$stream.Length + 1)
        $count = 0
        while ($count -lt $bytes.Length) {
            $read = $stream.Read($bytes, $count, $bytes.Length - $count)
            if ($read -le 0) { break }
            $count += $read
        }
        if ($count -gt $Cap) { return $null }
        return $script:Utf8.GetString($bytes, 0, $count).TrimStart([char]0xFEFF)
    } finally {
        $stream.Dispose()
    }
}

function Initialize-MailboxFolders([string]$Mailbox) {
    if (-not (Test-RealFolders $Mailbox)) { throw (New-RefusalError $Mailbox) }
    foreach ($name in @('inbox', 'running', 'results', 'logs', 'control')) {
        $path = Join-Path $Mailbox $name
        $kind = Get-EntryKind $path
        if ($kind -eq 'none') { New-Item -ItemType Directory -Path $path -Force | Out-Null }
        elseif ($kind -ne 'folder') { throw (New-RefusalError $path) }
    }
}

# The innermost exception: .NET errors reach a script wrapped in the call that raised them.
function Get-InnerException($Exception) {
    $inner = $Exception
    while ($null -ne $inner.InnerException) { $inner = $inner.InnerException }
    return $inner
}

# A file that disappeared after the listing: another worker took it, or the application withdrew it.
function Test-VanishedError($Exception) {
    $inner = Get-InnerException $Exception
    return ($inner -is [System.IO.FileNotFoundException]) -or ($inner -is [System.IO.DirectoryNotFoundException])
}

# File errors in the loop are shown and never stop the worker; one that repeats pass after pass is
# shown once until it changes or clears.
function Write-LoopError([string]$Key, $ErrorRecord) {
    $message = (Get-InnerException $ErrorRecord.Exception).Message
    if ($script:LoopErrors[$Key] -ceq $message) { return }
    $script:LoopErrors[$Key] = $message
    Write-Host ('[error] ' + $Key + '：' + $message)
}

function Clear-LoopError([string]$Key) {
    $script:LoopErrors.Remove($Key)
}

# Deletes the file or link at the name (never a link's target, nor anything through a linked folder).
function Remove-MailboxFile([string]$Path) {
    # Whether a file is special does not matter here: deleting one never opens it.
    $attributes = (New-Object System.IO.FileInfo $Path).Attributes
    if ([int]$attributes -eq -1) { return }
    if (($attributes -band [System.IO.FileAttributes]::Directory) -and
        -not ($attributes -band [System.IO.FileAttributes]::ReparsePoint)) { return }
    if (-not (Test-RealFolders ([System.IO.Path]::GetDirectoryName($Path)))) { throw (New-RefusalError $Path) }
    Remove-Entry $Path
}

# On Windows a file another program holds open (a virus scanner, an indexer, the application
# reading it) cannot be deleted for a moment: try for about a second.
function Remove-FileWithRetry([string]$Path) {
    for ($attempt = 1; $true; $attempt++) {
        try {
            Remove-MailboxFile $Path
            Clear-LoopError $Path
            return $true
        } catch {
            if ($attempt -ge 8) {
                Write-LoopError $Path $_
                return $false
            }
            Start-Sleep -Milliseconds 150
        }
    }
}

# A running copy left behind would show the finished task as running again and block its next
# run: one that cannot be deleted now is tried again at every pass until it is gone.
function Remove-RunningCopy([string]$Path) {
    if (-not (Remove-FileWithRetry $Path) -and -not $script:PendingDeletes.Contains($Path)) {
        $script:PendingDeletes.Add($Path)
    }
}

function Remove-PendingDeletes {
    foreach ($path in @($script:PendingDeletes)) {
        try {
            Remove-MailboxFile $path
            [void]$script:PendingDeletes.Remove($path)
            Clear-LoopError $path
        } catch {
            Write-LoopError $path $_
        }
    }
}

# Prompts and logs live inside the workspace, often a repository: keep them out of commits.
function Write-MailboxGitIgnore {
    $path = Join-Path $script:MailboxDir '.gitignore'
    # Whatever a repository put at the name is left as it is.
    if ((Get-EntryKind $path) -ne 'none') { return }
    try { Write-MailboxFile $path "*`n" } catch { Write-LoopError $path $_ }
}

function Get-HeartbeatKey {
    if ($script:WorkerId -match '^[A-Za-z0-9._-]+$') { return $script:WorkerId }
    return ''
}

function Get-HeartbeatPaths {
    $key = Get-HeartbeatKey
    $name = 'worker.heartbeat'
    if ($key -ne '') { $name = 'worker.' + $key + '.heartbeat' }
    return @((Join-Path $script:MailboxDir ('.' + $name + '.tmp')), (Join-Path $script:MailboxDir $name))
}

function Write-Heartbeat {
    $paths = Get-HeartbeatPaths
    try {
        Write-MailboxFile $paths[0] (Get-UtcStamp)
        # Replaced in one step: a gap without a beat makes the app take the worker for stopped and
        # drop its running task.
        Move-MailboxFile $paths[0] $paths[1]
        Clear-LoopError 'heartbeat'
    } catch {
        Write-LoopError 'heartbeat' $_
    }
}

# Why this worker's last start stopped before its loop, for the app; gone once a start gets through.
function Get-NotReadyPath {
    $key = Get-HeartbeatKey
    $name = 'worker.notready'
    if ($key -ne '') { $name = 'worker.' + $key + '.notready' }
    return Join-Path $script:MailboxDir $name
}

function Remove-Heartbeat {
    foreach ($path in (Get-HeartbeatPaths)) {
        try { Remove-MailboxFile $path } catch { }
    }
}

function ConvertTo-Base64Text([string]$Text) {
    return [Convert]::ToBase64String($script:Utf8.GetBytes($Text))
}

$script:MailboxKeys = @(
    'version', 'task_id', 'title', 'note', 'category', 'agent_provider', 'created_at', 'system_prompt',
    'resume_session_id', 'conversation_id', 'worker_id', 'status', 'summary', 'report', 'log_path', 'exit_code',
    'finished_at', 'session_id', 'interrupt_stage', 'resume_available')

# The application writes every value as Base64 of UTF-8; a value that is not is taken as written.
function ConvertFrom-FieldValue([string]$Collected) {
    try {
        $strict = New-Object System.Text.UTF8Encoding($false, $true)
        return $strict.GetString([Convert]::FromBase64String([regex]::Replace($Collected, '\s', '')))
    } catch {
        return $Collected
    }
}

# Reads a task file as the application reads it, so that both see the same task: a line is a
# field when the text before its first "=" is one of the known keys, other lines continue the
# value before them, blank lines are skipped, and a key written twice keeps its last value. A file
# the worker may not read (see Read-MailboxText) has no fields.
function Read-TaskFields([string]$Path) {
    $fields = @{}
    $key = $null
    $buffer = ''
    $text = Read-MailboxText $Path $script:RecordCap
    if ($null -eq $text) { return $fields }
    foreach ($line in [regex]::Split($text, "\r\n|\r|\n")) {
        if ([string]::IsNullOrWhiteSpace($line)) { continue }
        $equals = $line.IndexOf('=')
        if ($equals -gt 0 -and $script:MailboxKeys -ccontains $line.Substring(0, $equals)) {
            if ($null -ne $key) { $fields[$key] = ConvertFrom-FieldValue $buffer }
            $key = $line.Substring(0, $equals)
            $buffer = $line.Substring($equals + 1)
        } elseif ($null -ne $key) {
            $buffer += $line
        }
    }
    if ($null -ne $key) { $fields[$key] = ConvertFrom-FieldValue $buffer }
    return $fields
}

function Read-TaskField([string]$Path, [string]$Key) {
    $fields = Read-TaskFields $Path
    if ($fields.ContainsKey($Key)) { return $fields[$Key] }
    return ''
}

function ConvertTo-TobbinJsonString([string]$Text) {
    $builder = New-Object System.Text.StringBuilder
    foreach ($ch in $Text.ToCharArray()) {
        switch ($ch) {
            '"' { [void]$builder.Append('\"'); continue }
            '\' { [void]$builder.Append('\\'); continue }
            "`n" { [void]$builder.Append('\n'); continue }
            "`r" { [void]$builder.Append('\r'); continue }
            "`t" { [void]$builder.Append('\t'); continue }
            default {
                # Other control characters would make the line unreadable as JSON.
                if ([int]$ch -lt 0x20) { [void]$builder.Append(('\u{0:x4}' -f [int]$ch)) }
                else { [void]$builder.Append($ch) }
            }
        }
    }
    return $builder.ToString()
}

function Get-PromptLine([string]$Title, [string]$Prompt, [string]$Provider) {
    return '{"type":"prompt","title":"' + (ConvertTo-TobbinJsonString $Title) + '","content":"' +
        (ConvertTo-TobbinJsonString $Prompt) + '","agent_provider":"' + (ConvertTo-TobbinJsonString $Provider) + '"}'
}

function Prepend-PromptToLog([string]$LogPath, [string]$PromptLine) {
    try {
        $rest = ''
        if ((Get-EntryKind $LogPath) -eq 'file') {
            $rest = Read-MailboxText $LogPath $script:LogCap
            # A log the worker cannot read whole is left as it is.
            if ($null -eq $rest) { return }
            $rest = $rest.TrimStart()
        }
        if ($rest.StartsWith('{"type":"prompt"')) { return }
        if ($rest -eq '') { Write-MailboxFile $LogPath $PromptLine }
        else { Write-MailboxFile $LogPath ($PromptLine + "`n" + $rest) }
    } catch {
        Write-LoopError $LogPath $_
    }
}

# A log that cannot be written costs the log, not the task's result.
function Write-LogFile([string]$LogPath, [string]$Text, [switch]$Append) {
    try {
        Write-MailboxFile $LogPath $Text -Append:$Append
    } catch {
        Write-LoopError $LogPath $_
    }
}

function Write-TaskResult($Mailbox, $TaskId, $Status, $Summary, $LogPath, $ExitCode, $Provider, $Stage) {
    $fields = New-Object System.Collections.Generic.List[string]
    $pairs = @(
        @('version', '1'), @('task_id', $TaskId), @('status', $Status), @('summary', $Summary),
        @('report', $Summary), @('log_path', $LogPath), @('exit_code', [string]$ExitCode),
        @('finished_at', (Get-UtcStamp)), @('interrupt_stage', $Stage), @('resume_available', '0'))
    foreach ($pair in $pairs) { $fields.Add($pair[0] + '=' + (ConvertTo-Base64Text $pair[1])) }
    if (-not (Test-BlankText $script:WorkerId)) { $fields.Add('worker_id=' + (ConvertTo-Base64Text $script:WorkerId)) }
    if (-not (Test-BlankText $Provider)) { $fields.Add('agent_provider=' + (ConvertTo-Base64Text $Provider)) }
    $results = Join-Path $Mailbox 'results'
    $temporary = Join-Path $results ($TaskId + '.result.tmp')
    $waiting = $false
    for ($attempt = 1; $true; $attempt++) {
        try {
            Write-MailboxFile $temporary ([string]::Join("`n", $fields))
            Move-MailboxFile $temporary (Join-Path $results ($TaskId + '.result'))
            if ($waiting) { Write-Host ('[written] ' + $TaskId + (Say '：结果已写入' ': the result is written')) }
            return
        } catch {
            # A refusal stays a refusal however often it is tried, and a stopping worker tries a few times.
            if ($_.Exception -is [System.InvalidOperationException] -or (Get-StopSignal) -ne '') { throw }
            if ($attempt -lt 5) { Start-Sleep -Milliseconds 200; continue }
            # A full disk (or a file held open for long): the finished run is kept, its running copy
            # with it, and the result is tried again every two seconds while the worker lives.
            if ($script:Stopping -or -not ((Get-InnerException $_.Exception) -is [System.IO.IOException])) { throw }
            if (-not $waiting) {
                $waiting = $true
                Write-Host ('[waiting] ' + $TaskId + (Say '：结果暂时无法写入（' ': the result cannot be written yet (') +
                    (Get-InnerException $_.Exception).Message + (Say '），保留结果与执行中的副本，每 2 秒重试' '); keeping it and the running copy, retrying every 2 s'))
            }
            Write-Heartbeat
            Wait-Interval 2000
        }
    }
}

# ---------------------------------------------------------------- agent readiness

function Ask-YesNo([string]$Question) {
    if (-not (Test-Interactive)) {
        Write-Host ((Say '当前不是交互式终端，无法询问：' 'Not an interactive terminal, cannot ask: ') + $Question)
        return $false
    }
    # Installing runs code from the network: only an explicit yes does it.
    $reply = Read-Host ($Question + ' [y/N]')
    if ($null -eq $reply) { return $false }
    $reply = $reply.Trim().ToLowerInvariant()
    return ($reply -eq 'y' -or $reply -eq 'yes' -or $reply -eq '是')
}

function Resolve-SelectedProvider {
    $value = $script:ProviderArgument
    if (Test-BlankText $value) {
        $file = Join-Path $script:MailboxDir 'selected_provider'
        if ((Get-EntryKind $file) -eq 'file') { $value = Read-MailboxText $file $script:RecordCap }
    }
    if ($null -eq $value) { $value = '' }
    $value = $value.Trim()
    $lower = $value.ToLowerInvariant()
    if ($lower -eq 'codex') { return 'codex' }
    if ($lower -eq '' -or $lower -eq 'cursoragent' -or $lower -eq 'cursor' -or $lower -eq 'cursor-agent') { return 'cursorAgent' }
    Stop-Worker ((Say '未知执行器「' 'Unknown agent "') + $value + (Say '」，请使用 cursor 或 codex。' '"; use cursor or codex.'))
}

function Get-LocalBinDir {
    return Join-Path (Join-Path (Get-UserHome) '.local') 'bin'
}

function Resolve-CursorCmd {
    foreach ($name in @('cursor-agent', 'agent')) {
        $found = Find-Application $name
        if ($null -ne $found) { return $found }
    }
    $names = @('cursor-agent', 'agent')
    if ($script:OnWindows) { $names = @('cursor-agent.cmd', 'cursor-agent.exe', 'agent.cmd', 'agent.exe') }
    foreach ($name in $names) {
        $path = Join-Path (Get-LocalBinDir) $name
        if (Test-Path -LiteralPath $path -PathType Leaf) { return $path }
    }
    return $null
}

function Test-CursorLoggedIn {
    if (-not (Test-BlankText $env:CURSOR_API_KEY)) { return $true }
    $cmd = Resolve-CursorCmd
    if ($null -eq $cmd) { return $false }
    try {
        $output = (& $cmd status --format json 2>$null | Out-String)
        return $output -match '"isAuthenticated"\s*:\s*true'
    } catch {
        return $false
    }
}

function Add-LocalBinToPath {
    $separator = [System.IO.Path]::PathSeparator
    $env:PATH = (Get-LocalBinDir) + $separator + $env:PATH
}

function Test-InstallerTrusted([string]$Path) {
    if (-not (Test-BlankText $CursorInstallerSha256)) {
        $hash = (Get-FileHash -LiteralPath $Path -Algorithm SHA256).Hash
        return $hash -eq $CursorInstallerSha256.Trim().ToUpperInvariant()
    }
    if (-not $script:OnWindows) { return $false }
    $signature = Get-AuthenticodeSignature -LiteralPath $Path
    return $signature.Status -eq 'Valid' -and $signature.SignerCertificate.Subject -like ('*' + $CursorInstallerSigner + '*')
}

function Install-CursorAgent {
    Write-Host (Say '正在安装 Cursor Agent…' 'Installing Cursor Agent…')
    $extension = '.sh'
    $url = $CursorInstallerUrlUnix
    if ($script:OnWindows) { $extension = '.ps1'; $url = $CursorInstallerUrlWindows }
    $installer = Join-Path ([System.IO.Path]::GetTempPath()) ('cursor-agent-install-' + [Guid]::NewGuid().ToString('N') + $extension)
    try {
        Invoke-WebRequest -Uri $url -OutFile $installer -UseBasicParsing
        if (-not (Test-InstallerTrusted $installer)) { throw (Say '安装脚本未通过签名或校验和验证' 'The installer script failed its signature or checksum check') }
        if ($script:OnWindows) { & powershell -NoProfile -ExecutionPolicy Bypass -File $installer }
        else { & bash $installer }
        if ($LASTEXITCODE -ne 0) { throw ((Say '安装程序退出码 ' 'The installer exited with code ') + $LASTEXITCODE) }
    } catch {
        Write-Host ((Say 'Cursor Agent 安装失败：' 'Cursor Agent could not be installed: ') + $_.Exception.Message)
        return $false
    } finally {
        Remove-Item -LiteralPath $installer -Force -ErrorAction SilentlyContinue
    }
    Add-LocalBinToPath
    $cmd = Resolve-CursorCmd
    if ($null -eq $cmd) {
        Write-Host (Say '安装完成但仍找不到 cursor-agent/agent，请新开终端或检查 PATH。' 'Installed, but cursor-agent/agent is still not found; open a new terminal or check PATH.')
        return $false
    }
    Write-Host ((Say 'Cursor Agent 安装完成：' 'Cursor Agent installed: ') + $cmd)
    return $true
}

function Login-CursorAgent {
    $cmd = Resolve-CursorCmd
    if ($null -eq $cmd) { return $false }
    Write-Host (Say '即将打开浏览器完成 Cursor 登录（也可预先设置 CURSOR_API_KEY）。' 'Opening the browser to sign in to Cursor (or set CURSOR_API_KEY beforehand).')
    Write-Host ((Say '执行：' 'Running: ') + $cmd + ' login')
    & $cmd login
    if (-not (Test-CursorLoggedIn)) {
        Write-Host (Say 'Cursor 登录未完成。请在浏览器完成授权后重试，或设置 CURSOR_API_KEY。' 'Cursor sign-in did not finish. Authorise it in the browser and try again, or set CURSOR_API_KEY.')
        return $false
    }
    Write-Host (Say 'Cursor 已登录。' 'Signed in to Cursor.')
    return $true
}

function Ensure-CursorAgent {
    $cmd = Resolve-CursorCmd
    if ($null -ne $cmd) {
        Write-Host ((Say '已检测到 Cursor Agent：' 'Found Cursor Agent: ') + $cmd)
    } else {
        Write-Host (Say '未检测到 cursor-agent / agent。' 'cursor-agent / agent not found.')
        if (-not (Ask-YesNo (Say '是否现在安装 Cursor Agent？' 'Install Cursor Agent now?'))) {
            Write-Host (Say '已跳过 Cursor Agent 安装。' 'Skipped installing Cursor Agent.')
            return $false
        }
        if (-not (Install-CursorAgent)) { return $false }
    }
    if (Test-CursorLoggedIn) {
        Write-Host (Say 'Cursor Agent 登录状态正常。' 'Cursor Agent is signed in.')
        return $true
    }
    Write-Host (Say 'Cursor Agent 尚未登录。' 'Cursor Agent is not signed in yet.')
    if (-not (Test-Interactive)) {
        Write-Host (Say '当前不是交互式终端，无法自动登录；请先手动执行 cursor-agent login。' 'Not an interactive terminal, cannot sign in; run cursor-agent login yourself first.')
        return $false
    }
    Write-Host (Say '自动打开 Cursor 登录流程（浏览器里完成一次即可）。' 'Starting the Cursor sign-in (finish it once in the browser).')
    return Login-CursorAgent
}

function Get-CodexHome {
    if (-not (Test-BlankText $env:CODEX_HOME)) { return $env:CODEX_HOME.TrimEnd('\', '/') }
    return Join-Path (Get-UserHome) '.codex'
}

function Get-TomlLines([string]$Path) {
    $lines = New-Object System.Collections.Generic.List[string]
    foreach ($line in [System.IO.File]::ReadAllLines($Path, $script:Utf8)) {
        $hash = $line.IndexOf('#')
        if ($hash -ge 0) { $line = $line.Substring(0, $hash) }
        $lines.Add($line.Trim())
    }
    return ,$lines
}

function Get-CodexTomlUnquoted([string]$Value) {
    $value = $Value.Trim()
    if ($value.Length -ge 2) {
        $first = $value[0]
        if (($first -eq '"' -or $first -eq "'") -and $value[$value.Length - 1] -eq $first) {
            return $value.Substring(1, $value.Length - 2)
        }
    }
    return $value
}

function Get-TomlAssignment([string]$Line) {
    $equals = $Line.IndexOf('=')
    if ($equals -le 0) { return $null }
    return @($Line.Substring(0, $equals).Trim(), (Get-CodexTomlUnquoted $Line.Substring($equals + 1)))
}

function Get-CodexTomlTopValue([string]$Path, [string]$Key) {
    foreach ($line in (Get-TomlLines $Path)) {
        if ($line.StartsWith('[')) { break }
        if ($line -eq '') { continue }
        $pair = Get-TomlAssignment $line
        if ($null -ne $pair -and $pair[0] -eq $Key) { return $pair[1] }
    }
    return ''
}

function Test-CodexProviderConfigured([string]$Path, [string]$Provider) {
    if ((Test-BlankText $Provider) -or -not (Test-Path -LiteralPath $Path)) { return $false }
    $headers = @(('[model_providers.' + $Provider + ']'), ('[model_providers."' + $Provider + '"]'), ("[model_providers.'" + $Provider + "']"))
    $inside = $false
    foreach ($line in (Get-TomlLines $Path)) {
        if ($line.StartsWith('[')) { $inside = $headers -contains $line; continue }
        if (-not $inside) { continue }
        $pair = Get-TomlAssignment $line
        if ($null -eq $pair -or (Test-BlankText $pair[1])) { continue }
        if ($pair[0] -eq 'experimental_bearer_token' -or $pair[0] -eq 'api_key') { return $true }
        if ($pair[0] -eq 'env_key' -and -not (Test-BlankText ([System.Environment]::GetEnvironmentVariable($pair[1])))) { return $true }
    }
    return $false
}

function Test-CodexApiKeyConfigured {
    $path = Join-Path (Get-CodexHome) 'config.toml'
    if (-not (Test-Path -LiteralPath $path)) { return $false }
    $provider = Get-CodexTomlTopValue $path 'model_provider'
    if (-not (Test-BlankText $provider) -and $provider.Trim().ToLowerInvariant() -ne 'openai') {
        return Test-CodexProviderConfigured $path $provider.Trim()
    }
    $preferred = (Get-CodexTomlTopValue $path 'preferred_auth_method').ToLowerInvariant()
    $forced = (Get-CodexTomlTopValue $path 'forced_login_method').ToLowerInvariant()
    if ($preferred -eq 'apikey' -or $forced -eq 'api') {
        if (-not (Test-BlankText $env:OPENAI_API_KEY)) { return $true }
        foreach ($line in [System.IO.File]::ReadAllLines($path, $script:Utf8)) {
            if ($line -match '^\s*(experimental_bearer_token|api_key)\s*=\s*(.+)$' -and -not (Test-BlankText (Get-CodexTomlUnquoted $Matches[2]))) {
                return $true
            }
        }
    }
    return $false
}

function Test-CodexLoggedIn {
    if (-not (Test-BlankText $env:OPENAI_API_KEY)) { return $true }
    if (Test-Path -LiteralPath (Join-Path (Get-CodexHome) 'auth.json')) { return $true }
    if (Test-CodexApiKeyConfigured) { return $true }
    try {
        $output = (& codex login status 2>&1 | Out-String).ToLowerInvariant()
        if ($output.Contains('not logged in')) { return $false }
        foreach ($word in @('logged in', 'chatgpt', 'api key', 'authenticated')) {
            if ($output.Contains($word)) { return $true }
        }
    } catch {
    }
    return $false
}

function Install-CodexCli {
    Write-Host (Say '正在安装 Codex CLI…' 'Installing Codex CLI…')
    if ($null -eq (Find-Application 'npm')) {
        Write-Host (Say '未找到 npm，无法自动安装 Codex。' 'npm not found; Codex cannot be installed automatically.')
        Write-Host ((Say '请先安装 Node.js 后执行：npm install -g ' 'Install Node.js first, then run: npm install -g ') + $CodexPackage)
        return $false
    }
    & npm install -g $CodexPackage
    $codex = Find-Application 'codex'
    if ($null -eq $codex) {
        Write-Host (Say '安装完成但仍找不到 codex，请新开终端或检查 PATH。' 'Installed, but codex is still not found; open a new terminal or check PATH.')
        return $false
    }
    Write-Host ((Say 'Codex 安装完成：' 'Codex installed: ') + $codex)
    return $true
}

function Login-CodexCli {
    Write-Host (Say '即将打开浏览器完成 Codex / ChatGPT 登录（也可预先设置 OPENAI_API_KEY，或在 ~/.codex/config.toml 配置自定义 Provider）。' 'Opening the browser to sign in to Codex / ChatGPT (or set OPENAI_API_KEY beforehand, or configure a custom provider in ~/.codex/config.toml).')
    Write-Host (Say '执行：codex login' 'Running: codex login')
    & codex login
    if (-not (Test-CodexLoggedIn)) {
        Write-Host (Say 'Codex 登录未完成。请完成浏览器授权后重试，或设置 OPENAI_API_KEY / 自定义 Provider。' 'Codex sign-in did not finish. Authorise it in the browser and try again, or set OPENAI_API_KEY / a custom provider.')
        return $false
    }
    Write-Host (Say 'Codex 已登录。' 'Signed in to Codex.')
    return $true
}

function Ensure-CodexCli {
    $codex = Find-Application 'codex'
    if ($null -ne $codex) {
        Write-Host ((Say '已检测到 Codex：' 'Found Codex: ') + $codex)
        $version = ''
        try { $version = (& $codex --version 2>$null | Out-String).Trim() } catch { }
        Write-Host ((Say 'Codex 版本：' 'Codex version: ') + $version)
    } else {
        Write-Host (Say '未检测到 codex。' 'codex not found.')
        if (-not (Ask-YesNo (Say '是否现在安装 Codex CLI？' 'Install Codex CLI now?'))) {
            Write-Host (Say '已跳过 Codex 安装。' 'Skipped installing Codex.')
            return $false
        }
        if (-not (Install-CodexCli)) { return $false }
    }
    if (Test-CodexLoggedIn) {
        Write-Host (Say 'Codex 已就绪（ChatGPT 登录或 API Key / 自定义 Provider）。' 'Codex is ready (ChatGPT sign-in, API key or custom provider).')
        return $true
    }
    Write-Host (Say 'Codex 尚未检测到 ChatGPT 登录或可用的 API Key。' 'Codex has no ChatGPT sign-in or usable API key yet.')
    Write-Host (Say '若使用自定义 Provider，请确认 config.toml 已配置 model_provider 与密钥后重试。' 'With a custom provider, make sure config.toml sets model_provider and its key, then try again.')
    if (-not (Test-Interactive)) {
        Write-Host (Say '当前不是交互式终端，无法自动登录；请先手动执行 codex login。' 'Not an interactive terminal, cannot sign in; run codex login yourself first.')
        return $false
    }
    Write-Host (Say '自动打开 Codex 登录流程（浏览器里完成一次即可）。' 'Starting the Codex sign-in (finish it once in the browser).')
    return Login-CodexCli
}

function Get-CursorProjectSlug([string]$Path) {
    $slug = $Path.TrimStart('\', '/').Replace(':', '')
    return [regex]::Replace($slug, '[\\/]+', '-')
}

function Ensure-CursorWorkspaceTrust {
    $full = [System.IO.Path]::GetFullPath($script:WorkspaceDir)
    $folder = Join-Path (Join-Path (Join-Path (Get-UserHome) '.cursor') 'projects') (Get-CursorProjectSlug $full)
    $marker = Join-Path $folder '.workspace-trusted'
    if (Test-Path -LiteralPath $marker) {
        Write-Host ((Say 'Cursor 工作区已授权：' 'Cursor trusts this workspace: ') + $full)
        return $true
    }
    Write-Host (Say 'Cursor 尚未授权本工作区：' 'Cursor does not trust this workspace yet:')
    Write-Host ('  ' + $full)
    if (-not $script:Trust) {
        Write-Host (Say '已按 --no-trust 跳过 Cursor 工作区授权；未授权时任务可能无法写入文件。' 'Skipped trusting the workspace in Cursor (--no-trust); untrusted, tasks may not be able to write files.')
        return $false
    }
    Write-Host (Say '自动授权该工作区（无需确认）。' 'Trusting this workspace (no confirmation needed).')
    New-Item -ItemType Directory -Path $folder -Force | Out-Null
    $stamp = [DateTime]::UtcNow.ToString("yyyy-MM-dd'T'HH:mm:ss.fff'Z'", [System.Globalization.CultureInfo]::InvariantCulture)
    Write-Utf8File $marker ('{"trustedAt":"' + $stamp + '","workspacePath":"' + (ConvertTo-TobbinJsonString $full) + '"}')
    Write-Host ((Say '已写入 Cursor 工作区授权：' 'Wrote the Cursor workspace trust: ') + $marker)
    return $true
}

# A TOML basic string: backslashes and quotes escaped, so that a Windows path stays valid (in
# "C:\Users" the "\U" would start a code point escape).
function ConvertTo-TomlBasicString([string]$Text) {
    $builder = New-Object System.Text.StringBuilder
    [void]$builder.Append('"')
    foreach ($ch in $Text.ToCharArray()) {
        $code = [int]$ch
        if ($code -eq 0x5C) { [void]$builder.Append('\\') }
        elseif ($code -eq 0x22) { [void]$builder.Append('\"') }
        elseif ($code -lt 0x20 -or $code -eq 0x7F) { [void]$builder.Append(('\u{0:X4}' -f $code)) }
        else { [void]$builder.Append($ch) }
    }
    [void]$builder.Append('"')
    return $builder.ToString()
}

# The text of a TOML basic string's inside, or $null when one of its escapes is not valid.
function ConvertFrom-TomlBasicString([string]$Inner) {
    $builder = New-Object System.Text.StringBuilder
    $i = 0
    while ($i -lt $Inner.Length) {
        $ch = $Inner[$i]
        if ([int]$ch -ne 0x5C) {
            [void]$builder.Append($ch)
            $i++
            continue
        }
        if ($i + 1 -ge $Inner.Length) { return $null }
        $next = $Inner[$i + 1]
        $simple = 'btnfr"\'.IndexOf($next)
        if ($simple -ge 0) {
            [void]$builder.Append(("`b`t`n`f`r" + '"\')[$simple])
            $i += 2
            continue
        }
        $digits = 0
        if ([int]$next -eq 0x75) { $digits = 4 } elseif ([int]$next -eq 0x55) { $digits = 8 }
        if ($digits -eq 0 -or $i + 2 + $digits -gt $Inner.Length) { return $null }
        $hex = $Inner.Substring($i + 2, $digits)
        if ($hex -notmatch '^[0-9A-Fa-f]+$') { return $null }
        $code = [Convert]::ToInt32($hex, 16)
        if ($code -gt 0x10FFFF -or ($code -ge 0xD800 -and $code -le 0xDFFF)) { return $null }
        [void]$builder.Append([char]::ConvertFromUtf32($code))
        $i += 2 + $digits
    }
    return $builder.ToString()
}

# A header line some earlier workers wrote for one of $Paths (the path bare, or quoted with its
# backslashes unescaped), which a TOML reader refuses, repaired to the quoted form; any comment
# after it is kept. $null for any other line.
function Repair-CodexLegacyHeader([string]$Line, [string[]]$Paths) {
    $text = $Line.TrimEnd("`r")
    $comment = ''
    $m = [regex]::Match($text, '^(\s*\[.*\])(\s*#.*)$')
    if ($m.Success) { $text = $m.Groups[1].Value; $comment = $m.Groups[2].Value }
    foreach ($path in $Paths) {
        if ($text.Trim() -ceq ('[projects."' + $path + '"]') -or $text.Trim() -ceq ('[projects.' + $path + ']')) {
            $header = '[projects.' + (ConvertTo-TomlBasicString $path) + ']'
            # A path with nothing to escape reads the same either way.
            if ($text.Trim() -ceq $header -or $path -match '^[A-Za-z0-9_-]+$') { return $null }
            return $header + $comment + $Line.Substring($Line.TrimEnd("`r").Length)
        }
    }
    return $null
}

$script:TomlBlanks = [regex]'\G[ \t]*'
$script:TomlSpace = [regex]'\G(?:[ \t\r\n]|#[^\n]*)*'
$script:TomlLineEnd = [regex]'\G[ \t]*(?:#[^\n]*)?(?:\r?\n|\z)'
$script:TomlBareKey = [regex]'\G[A-Za-z0-9_-]+'
$script:TomlBasicKey = [regex]'\G"((?:[^"\\\r\n]|\\.)*)"'
$script:TomlLiteralKey = [regex]"\G'([^'\r\n]*)'"
$script:TomlStrings = @(
    [regex]'\G"""(?:[^\\"]|\\[\s\S]|"(?!""))*"{3,5}', [regex]"\G'''[\s\S]*?'{3,5}",
    [regex]'\G"(?:[^"\\\r\n]|\\.)*"', [regex]"\G'[^'\r\n]*'")
# Numbers, dates, booleans, and the bare words earlier workers wrote as values.
$script:TomlScalar = [regex]'\G[^\s,\]\}#=\[\{"'']+'

function Skip-Toml($Pattern, [string]$Text, [int]$I) {
    $m = $Pattern.Match($Text, $I)
    return $m.Index + $m.Length
}

# A dotted key from $I: its parts decoded and the index after it (and the blanks after it); $null
# when no key starts there.
function Read-TomlKey([string]$Text, [int]$I) {
    $parts = New-Object System.Collections.Generic.List[string]
    while ($true) {
        $I = Skip-Toml $script:TomlBlanks $Text $I
        $m = $script:TomlBasicKey.Match($Text, $I)
        if ($m.Success) {
            $decoded = ConvertFrom-TomlBasicString $m.Groups[1].Value
            if ($null -eq $decoded) { return $null }
            $parts.Add($decoded)
        } else {
            $m = $script:TomlLiteralKey.Match($Text, $I)
            if ($m.Success) { $parts.Add($m.Groups[1].Value) }
            else {
                $m = $script:TomlBareKey.Match($Text, $I)
                if (-not $m.Success) { return $null }
                $parts.Add($m.Value)
            }
        }
        $I = Skip-Toml $script:TomlBlanks $Text ($m.Index + $m.Length)
        if ($I -lt $Text.Length -and $Text[$I] -eq '.') { $I++; continue }
        return @{ Parts = [string[]]$parts.ToArray(); End = $I }
    }
}

# The index after the value at $I, or -1. Inline tables on the way, and the keys inside them, are
# noted in $Layout under their full paths ($Path $null: inside an array, not noted).
function Read-TomlValue([string]$Text, [int]$I, $Path, $Layout) {
    if ($I -ge $Text.Length) { return -1 }
    foreach ($pattern in $script:TomlStrings) {
        $m = $pattern.Match($Text, $I)
        if ($m.Success) { return $m.Index + $m.Length }
    }
    if ($Text[$I] -eq '{') { return Read-TomlInlineTable $Text $I $Path $Layout }
    if ($Text[$I] -eq '[') {
        $I = Skip-Toml $script:TomlSpace $Text ($I + 1)
        while ($I -lt $Text.Length -and $Text[$I] -ne ']') {
            $I = Read-TomlValue $Text $I $null $Layout
            if ($I -lt 0) { return -1 }
            $I = Skip-Toml $script:TomlSpace $Text $I
            if ($I -lt $Text.Length -and $Text[$I] -eq ',') { $I = Skip-Toml $script:TomlSpace $Text ($I + 1) }
            elseif ($I -ge $Text.Length -or $Text[$I] -ne ']') { return -1 }
        }
        if ($I -ge $Text.Length) { return -1 }
        return $I + 1
    }
    $m = $script:TomlScalar.Match($Text, $I)
    if (-not $m.Success) { return -1 }
    return $m.Index + $m.Length
}

function Read-TomlInlineTable([string]$Text, [int]$Open, $Path, $Layout) {
    $table = @{ Path = $Path; Open = $Open; Count = 0 }
    $I = Skip-Toml $script:TomlBlanks $Text ($Open + 1)
    while ($I -lt $Text.Length -and $Text[$I] -ne '}') {
        $key = Read-TomlKey $Text $I
        if ($null -eq $key -or $key.End -ge $Text.Length -or $Text[$key.End] -ne '=') { return -1 }
        $start = Skip-Toml $script:TomlBlanks $Text ($key.End + 1)
        $full = $null
        if ($null -ne $Path) { $full = [string[]](@($Path) + @($key.Parts)) }
        $end = Read-TomlValue $Text $start $full $Layout
        if ($end -lt 0) { return -1 }
        if ($null -ne $full) {
            $Layout.Pairs.Add(@{ Path = $full; Table = $Path; ValueStart = $start; ValueEnd = $end; LineEnd = -1 })
        }
        $table.Count++
        $I = Skip-Toml $script:TomlBlanks $Text $end
        if ($I -lt $Text.Length -and $Text[$I] -eq ',') { $I = Skip-Toml $script:TomlBlanks $Text ($I + 1) }
        elseif ($I -ge $Text.Length -or $Text[$I] -ne '}') { return -1 }
    }
    if ($I -ge $Text.Length) { return -1 }
    if ($null -ne $Path) { $Layout.Inline.Add($table) }
    return $I + 1
}

# Where the tables and keys of a TOML text lie: each table header with its path and the index after
# its line, each key with its full path, its table, where its value lies and the index after its
# line (-1 inside an inline table), and each inline table with its path and its "{". $null when the
# text is not TOML this reader follows.
function Read-TomlLayout([string]$Text) {
    $layout = @{
        Headers = New-Object System.Collections.Generic.List[object]
        Pairs = New-Object System.Collections.Generic.List[object]
        Inline = New-Object System.Collections.Generic.List[object]
    }
    $table = [string[]]@()
    $I = 0
    while ($I -lt $Text.Length) {
        $I = Skip-Toml $script:TomlBlanks $Text $I
        if ($I -ge $Text.Length) { break }
        $c = $Text[$I]
        if ($c -eq '#' -or $c -eq "`r" -or $c -eq "`n") {
            $next = Skip-Toml $script:TomlLineEnd $Text $I
            if ($next -le $I) { return $null }
            $I = $next
            continue
        }
        if ($c -eq '[') {
            $array = ($I + 1 -lt $Text.Length -and $Text[$I + 1] -eq '[')
            $close = ']'
            if ($array) { $close = ']]' }
            $key = Read-TomlKey $Text ($I + $close.Length)
            if ($null -eq $key -or $Text.Length -lt $key.End + $close.Length) { return $null }
            if ($Text.Substring($key.End, $close.Length) -ne $close) { return $null }
            $m = $script:TomlLineEnd.Match($Text, $key.End + $close.Length)
            if (-not $m.Success) { return $null }
            $table = $key.Parts
            $layout.Headers.Add(@{ Path = $key.Parts; Array = $array; LineEnd = $m.Index + $m.Length })
            $I = $m.Index + $m.Length
            continue
        }
        $key = Read-TomlKey $Text $I
        if ($null -eq $key -or $key.End -ge $Text.Length -or $Text[$key.End] -ne '=') { return $null }
        $start = Skip-Toml $script:TomlBlanks $Text ($key.End + 1)
        $full = [string[]](@($table) + @($key.Parts))
        $end = Read-TomlValue $Text $start $full $layout
        if ($end -lt 0) { return $null }
        $m = $script:TomlLineEnd.Match($Text, $end)
        if (-not $m.Success) { return $null }
        $layout.Pairs.Add(@{ Path = $full; Table = $table; ValueStart = $start; ValueEnd = $end; LineEnd = $m.Index + $m.Length })
        $I = $m.Index + $m.Length
    }
    return $layout
}

# Whether $Parts begins with "projects" and one of $Paths, and is $Length long (0: any length).
function Test-CodexProjectKey([string[]]$Parts, [string[]]$Paths, [int]$Length) {
    if ($Parts.Count -lt 2 -or ($Length -gt 0 -and $Parts.Count -ne $Length)) { return $false }
    return $Parts[0] -ceq 'projects' -and $Paths -ccontains $Parts[1]
}

# The key parts of $Parts after the first $Skip, as a dotted key.
function Format-TomlKey([string[]]$Parts, [int]$Skip) {
    $written = @()
    for ($i = $Skip; $i -lt $Parts.Count; $i++) {
        if ($Parts[$i] -match '^[A-Za-z0-9_-]+$') { $written += $Parts[$i] }
        else { $written += (ConvertTo-TomlBasicString $Parts[$i]) }
    }
    return $written -join '.'
}

# $Text with $Line as a line of its own at $At, the start of a line or the end of the text.
function Add-TomlLine([string]$Text, [int]$At, [string]$Line) {
    $newline = "`n"
    if ($Text.Contains("`r`n")) { $newline = "`r`n" }
    if ($At -gt 0 -and $Text[$At - 1] -ne "`n") { $Line = $newline + $Line } else { $Line = $Line + $newline }
    return $Text.Insert($At, $Line)
}

# Makes sure the Codex configuration file trusts the workspace at $Full, wherever TOML lets the file
# hold the project: under its own table header, as dotted keys, or in an inline table. An existing
# entry is changed in place, never written a second time: a duplicate makes the file invalid. A
# trust level the user set for it stays as it is; $script:CodexTrustRefused then holds that level.
function Set-CodexWorkspaceTrust([string]$File, [string]$Full) {
    $script:CodexTrustRefused = $null
    $script:CodexTrustFile = $File
    $text = ''
    if (Test-Path -LiteralPath $File) { $text = [System.IO.File]::ReadAllText($File, $script:Utf8) }
    $paths = @($Full, $Full.Replace('\', '/'))
    $trusted = '"trusted"'
    $changed = $false
    $lines = [regex]::Split($text, "\n")
    for ($i = 0; $i -lt $lines.Count; $i++) {
        $repaired = Repair-CodexLegacyHeader $lines[$i] $paths
        if ($null -ne $repaired) { $lines[$i] = $repaired; $changed = $true }
    }
    $text = $lines -join "`n"
    $layout = Read-TomlLayout $text
    if ($null -eq $layout) {
        Write-Host ((Say 'Codex 配置文件不是有效的 TOML，未写入工作区授权：' 'The Codex configuration is not valid TOML; the workspace trust was not written: ') + $File)
        return $false
    }
    $trust = $null
    $header = $null
    $dotted = $null
    $inline = $null
    foreach ($pair in $layout.Pairs) {
        if ($null -eq $trust -and (Test-CodexProjectKey $pair.Path $paths 3) -and $pair.Path[2] -ceq 'trust_level') { $trust = $pair }
        if ($pair.LineEnd -ge 0 -and $pair.Table.Count -le 2 -and (Test-CodexProjectKey $pair.Path $paths 0) -and $pair.Path.Count -gt 2) { $dotted = $pair }
    }
    foreach ($h in $layout.Headers) {
        if ($null -eq $header -and -not $h.Array -and (Test-CodexProjectKey $h.Path $paths 2)) { $header = $h }
    }
    # The project's own inline table, else an inline "projects" table it has to go into.
    foreach ($t in $layout.Inline) {
        if (Test-CodexProjectKey $t.Path $paths 2) { $inline = $t; break }
        if ($t.Path.Count -eq 1 -and $t.Path[0] -ceq 'projects' -and $null -eq $inline) { $inline = $t }
    }
    $value = $null
    if ($null -ne $trust) {
        $value = $text.Substring($trust.ValueStart, $trust.ValueEnd - $trust.ValueStart)
        if ($value -ceq 'trusted') {
            $text = $text.Remove($trust.ValueStart, $value.Length).Insert($trust.ValueStart, $trusted)
            $value = $trusted
            $changed = $true
        }
    } elseif ($script:Trust -and ($null -ne $header -or $null -ne $inline -or $null -ne $dotted)) {
        if ($null -ne $header) {
            $text = Add-TomlLine $text $header.LineEnd ('trust_level = ' + $trusted)
        } elseif ($null -ne $inline) {
            $key = [string[]]@('projects', $Full, 'trust_level')
            if ($inline.Path.Count -eq 2) { $key[1] = $inline.Path[1] }
            $entry = ' ' + (Format-TomlKey $key $inline.Path.Count) + ' = ' + $trusted
            if ($inline.Count -gt 0) { $entry += ',' } else { $entry += ' ' }
            $text = $text.Insert($inline.Open + 1, $entry)
        } else {
            $key = [string[]]@('projects', $dotted.Path[1], 'trust_level')
            $text = Add-TomlLine $text $dotted.LineEnd ((Format-TomlKey $key $dotted.Table.Count) + ' = ' + $trusted)
        }
        $value = $trusted
        $changed = $true
    }
    if ($changed) {
        Write-Utf8File $File $text.TrimEnd()
        Write-Host ((Say '已修正 Codex 工作区授权：' 'Corrected the Codex workspace trust: ') + $File)
    }
    if ($value -ceq $trusted -or $value -ceq "'trusted'") {
        if (-not $changed) { Write-Host ((Say 'Codex 工作区已授权：' 'Codex trusts this workspace: ') + $Full) }
        return $true
    }
    Write-Host (Say 'Codex 尚未授权本工作区：' 'Codex does not trust this workspace yet:')
    Write-Host ('  ' + $Full)
    if ($null -ne $value) {
        $script:CodexTrustRefused = $value
        Write-Host ((Say '配置中本工作区的 trust_level 为 ' 'The configuration gives this workspace the trust_level ') + $value + (Say '，按你的设置保留；未授权时任务可能被拒绝。' ', kept as you set it; untrusted, tasks may be refused.'))
        return $false
    }
    if (-not $script:Trust) {
        Write-Host (Say '已按 --no-trust 跳过 Codex 工作区授权；未授权时任务可能被拒绝。' 'Skipped trusting the workspace in Codex (--no-trust); untrusted, tasks may be refused.')
        return $false
    }
    Write-Host (Say '自动授权该工作区（无需确认）。' 'Trusting this workspace (no confirmation needed).')
    $stream = New-Object System.IO.StreamWriter($File, $true, $script:Utf8)
    try {
        $stream.Write("`n[projects." + (ConvertTo-TomlBasicString $Full) + "]`ntrust_level = " + $trusted + "`n")
    } finally {
        $stream.Dispose()
    }
    Write-Host ((Say '已写入 Codex 工作区授权：' 'Wrote the Codex workspace trust: ') + $File)
    return $true
}

function Ensure-CodexWorkspaceTrust {
    $full = [System.IO.Path]::GetFullPath($script:WorkspaceDir)
    # The Codex home the agent reads (CODEX_HOME when set), as the sign-in check found it.
    $folder = Get-CodexHome
    if (-not (Test-Path -LiteralPath $folder)) { New-Item -ItemType Directory -Path $folder -Force | Out-Null }
    return Set-CodexWorkspaceTrust (Join-Path $folder 'config.toml') $full
}

function Ensure-WorkspaceAuthorization {
    Write-Host ((Say '检查工作区授权：' 'Checking the workspace trust: ') + $script:WorkspaceDir)
    # A name of its own each start: nothing planted can stand there.
    $probe = Join-Path $script:MailboxDir ('.write_probe.' + [Guid]::NewGuid().ToString('N'))
    try {
        Write-MailboxFile $probe 'ok'
        Remove-MailboxFile $probe
    } catch {
        Stop-Worker ((Say '无法写入工作区 ' 'Cannot write to the workspace ') + $script:WorkspaceDir + (Say '，请检查目录权限后重试。' '; check the folder''s permissions and try again.'))
    }
    if ($script:CursorReady) { [void](Ensure-CursorWorkspaceTrust) }
    if ($script:CodexReady) { [void](Ensure-CodexWorkspaceTrust) }
    # A workspace the user marked untrusted for Codex is one where the agent must not run: the
    # worker is not ready there and takes no task.
    if ($script:CodexReady -and $null -ne $script:CodexTrustRefused) {
        $script:CodexReady = $false
        $reason = (Say 'Codex 未就绪：配置 ' 'Codex is not ready: ') + $script:CodexTrustFile +
            (Say ' 将本工作区设为 trust_level = ' ' gives this workspace trust_level = ') + $script:CodexTrustRefused +
            (Say '，Worker 不在此执行任务。如需执行，请改为 "trusted" 或删去该项后重新启动 Worker。' ', so the Worker runs no task here. To run tasks, change it to "trusted" or remove it, then restart the Worker.')
        # The app's self-check shows it while no heartbeat comes.
        try { Write-MailboxFile (Get-NotReadyPath) $reason } catch { }
        Stop-Worker $reason
    }
}

function Ensure-Runtime {
    $script:SelectedProvider = Resolve-SelectedProvider
    if ($script:SelectedProvider -eq 'codex') {
        Write-Host (Say '检查执行器（Codex）…' 'Checking the agent (Codex)…')
        $script:CodexReady = [bool](Ensure-CodexCli)
        if (-not $script:CodexReady) { Stop-Worker (Say '当前选择的 Codex 未就绪，请完成安装与登录。' 'The chosen Codex is not ready; finish installing it and signing in.') }
    } else {
        Write-Host (Say '检查执行器（Cursor Agent）…' 'Checking the agent (Cursor Agent)…')
        $script:CursorReady = [bool](Ensure-CursorAgent)
        if (-not $script:CursorReady) { Stop-Worker (Say '当前选择的 Cursor Agent 未就绪，请完成安装与登录。' 'The chosen Cursor Agent is not ready; finish installing it and signing in.') }
    }
    Ensure-WorkspaceAuthorization
}

function Test-ProviderReady([string]$Provider) {
    if ($Provider -eq 'codex') { return $script:CodexReady }
    return $script:CursorReady
}

# ---------------------------------------------------------------- the agent's processes

# An agent runs each shell command it is asked for in a session of its own, so neither its process
# group nor its session holds all it started, and once the agent is gone its commands belong to
# init. Every run is marked in the agent's environment, which each process it starts inherits; on
# Linux the mark finds even a command whose parent has gone. Everywhere the run's processes are its
# agent and every descendant, whatever their session.
$script:RunMarkName = 'TOBBIN_RUN_MARK'

# One process as the tables below hold it: Started grows with the start time and reads the same for
# a process however often it is read (clock ticks since boot on Linux, seconds on macOS, a file time
# on Windows), so that a process id taken again by a newer process is told apart.
function New-ProcessRow([long]$Id, [long]$ParentId, [long]$Started, [bool]$Marked) {
    return @{ Id = $Id; ParentId = $ParentId; Started = $Started; Marked = $Marked }
}

# The rows of Win32_Process objects (ProcessId, ParentProcessId, CreationDate).
function ConvertFrom-WindowsProcesses($Processes) {
    $rows = New-Object System.Collections.Generic.List[object]
    foreach ($p in $Processes) {
        $started = [long]0
        if ($p.CreationDate -is [DateTime]) { $started = $p.CreationDate.ToUniversalTime().Ticks }
        $rows.Add((New-ProcessRow $p.ProcessId $p.ParentProcessId $started $false))
    }
    return ,$rows
}

# The rows of "ps -A -o pid= -o ppid= -o lstart=" lines ("  412     1 Wed Dec 17 15:51:02 2025").
function ConvertFrom-PsListing([string[]]$Lines) {
    $rows = New-Object System.Collections.Generic.List[object]
    $culture = [System.Globalization.CultureInfo]::InvariantCulture
    foreach ($line in $Lines) {
        $parts = ([string]$line).Trim() -split '\s+', 3
        if ($parts.Count -lt 3) { continue }
        $id = [long]0; $parent = [long]0; $at = [DateTime]::MinValue
        if (-not [long]::TryParse($parts[0], [ref]$id) -or -not [long]::TryParse($parts[1], [ref]$parent)) { continue }
        if (-not [DateTime]::TryParseExact($parts[2], 'ddd MMM d HH:mm:ss yyyy', $culture,
                [System.Globalization.DateTimeStyles]::AllowInnerWhite, [ref]$at)) { continue }
        $rows.Add((New-ProcessRow $id $parent ([long]($at.Ticks / 10000000)) $false))
    }
    return ,$rows
}

# One process's row from its /proc folder, or $null once it has gone (a killed process whose parent
# has not reaped it yet has gone too); $Needle the run's mark as its environment holds it.
function Read-ProcfsRow([string]$Folder, [long]$Id, [string]$Needle) {
    try { $stat = [System.IO.File]::ReadAllText($Folder + '/stat') } catch { return $null }
    # The name in brackets may hold blanks and brackets itself: the fields follow its last ")".
    $fields = $stat.Substring($stat.LastIndexOf(')') + 2).Split(' ')
    if ($fields[0] -eq 'Z' -or $fields[0] -eq 'X') { return $null }
    $marked = $false
    if ($Needle -ne '') {
        try {
            $environment = [System.Text.Encoding]::UTF8.GetString([System.IO.File]::ReadAllBytes($Folder + '/environ'))
            $marked = ([char]0 + $environment).Contains($Needle)
        } catch {
        }
    }
    return New-ProcessRow $Id ([long]$fields[1]) ([long]$fields[19]) $marked
}

# The processes of this machine; given a run's mark, those that carry it are marked (Linux only:
# elsewhere one process cannot read another's environment).
function Get-ProcessTable([string]$Mark) {
    if ($script:OnWindows) {
        return ConvertFrom-WindowsProcesses (Get-CimInstance -ClassName Win32_Process -Property ProcessId, ParentProcessId, CreationDate)
    }
    if (-not [System.IO.Directory]::Exists('/proc/self')) {
        # Start times in the C locale's words, which the listing is read in.
        $locale = $env:LC_ALL
        $env:LC_ALL = 'C'
        try { return ConvertFrom-PsListing @(& ps -A -o 'pid=' -o 'ppid=' -o 'lstart=' 2>$null) } finally { $env:LC_ALL = $locale }
    }
    $needle = ''
    if ($Mark -ne '') { $needle = [string][char]0 + $script:RunMarkName + '=' + $Mark + [char]0 }
    $rows = New-Object System.Collections.Generic.List[object]
    foreach ($folder in [System.IO.Directory]::GetDirectories('/proc')) {
        $id = [long]0
        if (-not [long]::TryParse([System.IO.Path]::GetFileName($folder), [ref]$id)) { continue }
        $row = Read-ProcfsRow $folder $id $needle
        if ($null -ne $row) { $rows.Add($row) }
    }
    return ,$rows
}

# One process's row (no mark), or $null when no process has that id.
function Get-ProcessRow([long]$Id) {
    if (-not $script:OnWindows -and [System.IO.Directory]::Exists('/proc/self')) {
        return Read-ProcfsRow ('/proc/' + $Id) $Id ''
    }
    foreach ($row in (Get-ProcessTable '')) { if ($row.Id -eq $Id) { return $row } }
    return $null
}

# Which start of the machine this is: Linux counts a process's start from the boot, so a record made
# before a restart names no process of this one. Elsewhere start times are dates, and this is ''.
function Get-BootId {
    try { return [System.IO.File]::ReadAllText('/proc/sys/kernel/random/boot_id').Trim() } catch { return '' }
}

function Test-ProcessAlive($Known) {
    if ($null -eq $Known) { return $false }
    $row = Get-ProcessRow ([long]$Known.Id)
    return $null -ne $row -and $row.Started -eq [long]$Known.Started
}

# The rows of $Table that belong to a run: the processes $Known names (by id and start), those that
# carry the run's mark, and every descendant of these. A process is the child of a run's process when
# it names that process as its parent and started after it; that parent may have gone (on Windows a
# child keeps its parent's id), unless a newer process took the id before the child started.
function Get-RunProcesses($Table, $Known) {
    $byId = @{}
    foreach ($row in $Table) { $byId[[string]$row.Id] = $row }
    $members = @{}
    foreach ($k in @($Known)) { if ($null -ne $k) { $members[[string]$k.Id] = [long]$k.Started } }
    foreach ($row in $Table) { if ($row.Marked) { $members[[string]$row.Id] = [long]$row.Started } }
    do {
        $grew = $false
        foreach ($row in $Table) {
            $key = [string]$row.Id
            if ($members.ContainsKey($key) -and $members[$key] -eq $row.Started) { continue }
            $parent = [string]$row.ParentId
            if ($parent -eq $key -or -not $members.ContainsKey($parent)) { continue }
            $parentStarted = $members[$parent]
            if ($row.Started -lt $parentStarted) { continue }
            $holder = $byId[$parent]
            if ($null -ne $holder -and $holder.Started -ne $parentStarted -and $holder.Started -le $row.Started) { continue }
            $members[$key] = [long]$row.Started
            $grew = $true
        }
    } while ($grew)
    # Never this worker, nor the system's first process, whatever a record says.
    return @($Table | Where-Object {
            $members.ContainsKey([string]$_.Id) -and $members[[string]$_.Id] -eq $_.Started -and $_.Id -gt 1 -and $_.Id -ne $PID })
}

# Sends a signal to processes by id; $false when there is no kill program to send it with.
function Send-ProcessSignal([string]$Signal, $Rows) {
    $kill = Find-Application 'kill'
    if ($null -eq $kill) { return $false }
    $ids = @($Rows | ForEach-Object { [string]$_.Id })
    # One of them may have exited already: the others are still signalled.
    if ($ids.Count -gt 0) { & $kill -s $Signal -- @ids 2>&1 | Out-Null }
    return $true
}

# Ends a run's processes: $Known (the agent, what a record names) and the rest of the run as above.
# The whole tree is taken before any of it ends: outside Windows each process is stopped as it is
# found, so that none starts another or leaves its children to init by exiting, and the search goes on
# until it finds no more; then all are killed. Windows has no stop: a process started meanwhile still
# names its parent, and the search after the kill finds it. Answers the processes it ended.
function Stop-RunProcesses($Known, [string]$Mark) {
    $taken = New-Object System.Collections.Generic.List[object]
    $seen = @{}
    for ($round = 0; $round -lt 50; $round++) {
        $found = @(Get-RunProcesses (Get-ProcessTable $Mark) (@($Known) + $taken.ToArray()) |
            Where-Object { -not $seen.ContainsKey([string]$_.Id + ':' + $_.Started) })
        if ($found.Count -eq 0) { break }
        foreach ($row in $found) { $seen[[string]$row.Id + ':' + $row.Started] = $true; $taken.Add($row) }
        if ($script:OnWindows) { Stop-ProcessRows $found }
        elseif (-not (Send-ProcessSignal 'STOP' $found)) { Stop-ProcessRows $found }
    }
    if (-not $script:OnWindows -and $taken.Count -gt 0 -and -not (Send-ProcessSignal 'KILL' $taken)) { Stop-ProcessRows $taken }
    return $taken.ToArray()
}

function Stop-ProcessRows($Rows) {
    foreach ($row in $Rows) {
        try { [System.Diagnostics.Process]::GetProcessById([int]$row.Id).Kill() } catch { }
    }
}

# ---------------------------------------------------------------- stopping

# Ctrl-C stops the script's pipeline, and the worker's "finally" ends the run. A closed console
# (SIGHUP; on Windows its close event) or a request to end (SIGTERM) would end the process at once:
# under PowerShell 7 each sets an event instead, which the loops look at, so that the same "finally"
# runs. Windows ends a process whose console closed once the handler returns, so there the handler
# waits (at most the few seconds Windows allows) until the worker is done. Windows PowerShell 5.1
# has no such registration: there the worker's next start settles what it left.
$script:StopSignals = [ordered]@{}
$script:StopDone = New-Object System.Threading.ManualResetEventSlim $false
$script:SignalRegistrations = @()

function Register-StopSignals {
    try {
        $expression = [System.Linq.Expressions.Expression]
        $context = $expression::Parameter([System.Runtime.InteropServices.PosixSignalContext], 'context')
        foreach ($name in @('SIGHUP', 'SIGTERM')) {
            $event = New-Object System.Threading.ManualResetEventSlim $false
            $steps = @(
                $expression::Assign($expression::Property($context, 'Cancel'), $expression::Constant($true)),
                $expression::Call($expression::Constant($event), [System.Threading.ManualResetEventSlim].GetMethod('Set', [Type[]]@())))
            if ($script:OnWindows) {
                $wait = [System.Threading.ManualResetEventSlim].GetMethod('Wait', [Type[]]@([int]))
                $steps += $expression::Call($expression::Constant($script:StopDone), $wait, $expression::Constant(4500))
            }
            # A compiled expression needs no runspace on the thread the signal arrives on.
            $handler = $expression::Lambda([Action[System.Runtime.InteropServices.PosixSignalContext]],
                $expression::Block([System.Linq.Expressions.Expression[]]$steps), $context).Compile()
            $script:SignalRegistrations += [System.Runtime.InteropServices.PosixSignalRegistration]::Create(
                [System.Runtime.InteropServices.PosixSignal]$name, $handler)
            $script:StopSignals[$name] = $event
        }
    } catch {
    }
}

# The signal that asked the worker to stop, or ''.
function Get-StopSignal {
    foreach ($name in $script:StopSignals.Keys) {
        if ($script:StopSignals[$name].IsSet) { return $name }
    }
    return ''
}

function Assert-NotStopping {
    $signal = Get-StopSignal
    if ($signal -ne '') { throw (New-Object System.OperationCanceledException ($signal)) }
}

# Waits the worker's interval in short steps, so that a stop is seen at once.
function Wait-Interval([int]$Milliseconds) {
    $until = [DateTime]::UtcNow.AddMilliseconds($Milliseconds)
    while ($true) {
        Assert-NotStopping
        $left = [int]($until - [DateTime]::UtcNow).TotalMilliseconds
        if ($left -le 0) { return }
        Start-Sleep -Milliseconds ([Math]::Min($left, 250))
    }
}

# ---------------------------------------------------------------- running the agent

# One argument in quotes as the C runtime splits it: backslashes before a quote, and those at the
# end before the closing quote, are doubled.
function ConvertTo-QuotedWindowsArgument([string]$Text) {
    $quoted = [regex]::Replace($Text, '(\\*)"', '$1$1\"')
    $quoted = [regex]::Replace($quoted, '(\\+)$', '$1$1')
    return '"' + $quoted + '"'
}

# Windows command-line quoting of one argument, as the C runtime splits it.
function ConvertTo-WindowsArgument([string]$Text) {
    if ($Text -ne '' -and $Text -notmatch '[\s"]') { return $Text }
    return ConvertTo-QuotedWindowsArgument $Text
}

$script:CmdMeta = '([()\][%!^"`<>&|;, *?])'

# A batch-file shim re-reads its arguments through cmd, which would expand % and obey & | < >:
# escape every cmd special character twice (once for cmd /c, once for the shim's own %*).
function ConvertTo-CmdShimArgument([string]$Text) {
    $escaped = ConvertTo-QuotedWindowsArgument ($Text -replace "[\r\n]+", ' ')
    return [regex]::Replace([regex]::Replace($escaped, $script:CmdMeta, '^$1'), $script:CmdMeta, '^$1')
}

# cmd.exe's arguments that run a batch-file shim (an npm-installed agent is one) with each argument
# arriving whole; /v:off keeps a "!" literal whatever the registry says. The shim's path is quoted,
# so that the shim finds its own folder; a "%" in it steps out of the quotes to be escaped, since
# cmd expands variables inside quotes too.
function Get-CmdShimCommandLine([string]$Program, [string[]]$Arguments) {
    $line = (@($Arguments) | ForEach-Object { ConvertTo-CmdShimArgument $_ }) -join ' '
    $quotedProgram = '"' + $Program.Replace('%', '"^%"') + '"'
    return '/d /v:off /s /c "' + $quotedProgram + ' ' + $line + '"'
}

# Builds the start information with each argument kept whole; never one command string to split.
function New-AgentStartInfo([string]$Program, [string[]]$Arguments, [string]$Mark) {
    $info = New-Object System.Diagnostics.ProcessStartInfo
    $info.UseShellExecute = $false
    if ($Mark -ne '') { $info.EnvironmentVariables[$script:RunMarkName] = $Mark }
    $info.WorkingDirectory = $script:WorkspaceDir
    $info.RedirectStandardInput = $true
    $info.RedirectStandardOutput = $true
    $info.RedirectStandardError = $true
    $info.CreateNoWindow = $false
    $all = @($Arguments)
    if ($script:OnWindows -and $Program -match '\.(cmd|bat)$') {
        $info.FileName = Join-Path ([System.Environment]::SystemDirectory) 'cmd.exe'
        $info.Arguments = Get-CmdShimCommandLine $Program $all
        return $info
    }
    if ($script:OnWindows) {
        $info.FileName = $Program
        $info.Arguments = ($all | ForEach-Object { ConvertTo-WindowsArgument $_ }) -join ' '
        return $info
    }
    # Elsewhere the agent leads a session of its own, out of reach of the console's Ctrl-C: the
    # worker ends it, with all it started.
    $setsid = Find-Application 'setsid'
    if ($null -ne $setsid) {
        $info.FileName = $setsid
        $info.ArgumentList.Add($Program)
    } else {
        $info.FileName = $Program
    }
    foreach ($arg in $all) { $info.ArgumentList.Add($arg) }
    return $info
}

# Ends the running agent and everything it started.
function Stop-CurrentAgent {
    $run = $script:CurrentRun
    [void](Stop-RunProcesses $run.Processes $run.Mark)
}

function Get-AgentCommand($Task) {
    $workspace = $script:WorkspaceDir
    if ($Task.Provider -eq 'codex') {
        $program = Find-Application 'codex'
        if ($null -eq $program) { throw '找不到 codex' }
        # Outside a git repository Codex refuses to run without --skip-git-repo-check, whatever the
        # trust entry says; the run has full access anyway.
        $arguments = @('exec', '--skip-git-repo-check', '-C', $workspace, '--sandbox', 'danger-full-access', '-c',
            'approval_policy="never"', '--json')
        if ($Task.ResumeSessionId -ne '') { $arguments += @('resume', $Task.ResumeSessionId) }
        # "-" takes the prompt from standard input: it arrives whole (a batch-file shim would join its
        # lines), and Codex waits for no further input.
        return @{ Program = $program; Arguments = ($arguments + @('-')); Input = $Task.Prompt }
    } else {
        $program = Resolve-CursorCmd
        if ($null -eq $program) { throw '找不到 cursor-agent / agent' }
        $arguments = @('--print', '--output-format', 'stream-json', '--force', '--trust', '--workspace', $workspace)
        if ($Task.ResumeSessionId -ne '') { $arguments += @('--resume', $Task.ResumeSessionId) }
    }
    # "--" ends the options: a prompt that starts with "-" stays the prompt.
    return @{ Program = $program; Arguments = ($arguments + @('--', $Task.Prompt)); Input = '' }
}

# An agent output file written unbuffered and open for reading, so that the stall watch sees what
# the agent printed so far.
function New-AgentOutputFile([string]$Path, [switch]$Append) {
    return Open-MailboxFile $Path -Append:$Append -BufferSize 1
}

# Watches an agent's output files for progress: output that only repeats the agent's last line
# (Codex's reconnect notice) is none.
function New-StallWatch([string[]]$Paths) {
    $offsets = @{}
    foreach ($path in $Paths) { $offsets[$path] = [long]0 }
    return @{ Paths = $Paths; Offsets = $offsets; LastLine = ''; Since = [DateTime]::UtcNow }
}

# The whole lines a file gained since the last look; a line still being written waits for its end.
function Read-NewAgentLines($Watch, [string]$Path) {
    if ((Get-EntryKind $Path) -ne 'file') { return @() }
    $stream = New-Object System.IO.FileStream($Path, [System.IO.FileMode]::Open, [System.IO.FileAccess]::Read,
        [System.IO.FileShare]::ReadWrite)
    try {
        $from = [long]$Watch.Offsets[$Path]
        $length = $stream.Length
        if ($length -le $from) { return @() }
        if ($length - $from -gt 1048576) {
            # A flood of output is progress enough; its lines are not read.
            $Watch.Offsets[$Path] = $length
            return @([Guid]::NewGuid().ToString())
        }
        $bytes = New-Object byte[] ([int]($length - $from))
        [void]$stream.Seek($from, [System.IO.SeekOrigin]::Begin)
        $count = $stream.Read($bytes, 0, $bytes.Length)
        if ($count -le 0) { return @() }
        $end = [Array]::LastIndexOf($bytes, [byte]10, $count - 1)
        if ($end -lt 0) { return @() }
        $Watch.Offsets[$Path] = $from + $end + 1
        $lines = $script:Utf8.GetString($bytes, 0, $end).Split([char]10)
        return @($lines | ForEach-Object { $_.Trim() } | Where-Object { $_ -ne '' })
    } finally {
        $stream.Dispose()
    }
}

function Test-AgentStalled($Watch) {
    foreach ($path in $Watch.Paths) {
        # A file that cannot be read this time is read at the next look.
        $lines = @()
        try { $lines = Read-NewAgentLines $Watch $path } catch { }
        foreach ($line in $lines) {
            if ($line -cne $Watch.LastLine) {
                $Watch.LastLine = $line
                $Watch.Since = [DateTime]::UtcNow
            }
        }
    }
    return ([DateTime]::UtcNow - $Watch.Since).TotalSeconds -ge $AgentStallSeconds
}

# A line of the agent as a reader sees it: the message of a JSON event, else the line itself.
function Get-ReadableAgentLine([string]$Line) {
    if ($Line.StartsWith('{')) {
        try {
            $event = ConvertFrom-Json -InputObject $Line
            foreach ($candidate in @($event.message, $event.error.message, $event.item.text, $event.item.message)) {
                if ($candidate -is [string] -and -not (Test-BlankText $candidate)) { return $candidate.Trim() }
            }
        } catch {
        }
    }
    return $Line
}

function Get-StallReason($Watch) {
    $span = [string]$AgentStallSeconds + ' 秒'
    if ($AgentStallSeconds % 60 -eq 0) { $span = [string]($AgentStallSeconds / 60) + ' 分钟' }
    if ($Watch.LastLine -eq '') { return '执行器 ' + $span + '没有任何输出，已停止本次执行。' }
    return '执行器 ' + $span + '没有新的输出，已停止本次执行。最后一行：' + (Get-ReadableAgentLine $Watch.LastLine)
}

# Starts handing the prompt to the agent's standard input (UTF-8 without a byte-order mark); the
# input is closed once it is written. Asynchronous: an agent that never reads cannot block the
# worker's loop.
function Start-AgentInput($Process, [string]$Text) {
    if ([string]::IsNullOrEmpty($Text)) {
        Close-AgentInput $Process
        return $null
    }
    $bytes = $script:Utf8.GetBytes($Text)
    try {
        return $Process.StandardInput.BaseStream.WriteAsync($bytes, 0, $bytes.Length)
    } catch {
        Close-AgentInput $Process
        return $null
    }
}

# An agent that exited before reading its input has closed the pipe: its exit code tells why.
function Close-AgentInput($Process) {
    try { $Process.StandardInput.Close() } catch { }
}

function Invoke-Agent($Task) {
    $command = Get-AgentCommand $Task
    $run = $script:CurrentRun
    $run.Mark = [Guid]::NewGuid().ToString('N')
    $run.ErrPath = $Task.LogPath + '.err'
    $info = New-AgentStartInfo $command.Program $command.Arguments $run.Mark
    $stage = ''
    $stalled = $null
    $process = $null
    if ($script:ShowLog) { Write-Host (Say '----- AI 日志开始 -----' '----- AI log begins -----') }
    # A steer run adds to the log of the run it continues.
    $out = New-AgentOutputFile $Task.LogPath -Append:([bool]$Task.AppendLog)
    try { $err = New-AgentOutputFile $run.ErrPath } catch { $out.Dispose(); throw }
    try {
        $process = [System.Diagnostics.Process]::Start($info)
        $run.Process = $process
        $copies = @($process.StandardOutput.BaseStream.CopyToAsync($out), $process.StandardError.BaseStream.CopyToAsync($err))
        $inputWrite = Start-AgentInput $process $command.Input
        $run.Processes = @(Get-ProcessRow $process.Id | Where-Object { $null -ne $_ })
        Save-RunRecord
        $watch = New-StallWatch @($Task.LogPath, $run.ErrPath)
        $interruptPath = Join-Path (Join-Path $Task.Mailbox 'control') ($Task.Id + '.interrupt')
        # Interrupts and stops are looked for four times a second; the heartbeat is written and the
        # output watched once a second; the record follows the run's processes every 15 seconds, for
        # a successor that cannot find them by their mark.
        $tick = 0
        while ($true) {
            Assert-NotStopping
            if ($null -ne $inputWrite -and $inputWrite.IsCompleted) {
                Close-AgentInput $process
                $inputWrite = $null
            }
            if ($stage -eq '' -and (Test-Path -LiteralPath $interruptPath)) {
                $stage = 'processTree'
                Write-Host ('[interrupt] ' + $Task.Id + (Say '：收到中断请求，结束本次执行进程' ': interrupt requested, ending this run''s process'))
                Stop-CurrentAgent
            }
            if ($process.WaitForExit(250)) { break }
            $tick++
            if ($tick % 4 -eq 0) {
                Write-Heartbeat
                if ($stage -eq '' -and $null -eq $stalled -and (Test-AgentStalled $watch)) {
                    $stalled = Get-StallReason $watch
                    Write-Host ('[stalled] ' + $Task.Id + '：' + $stalled)
                    Stop-CurrentAgent
                }
            }
            if ($tick % 60 -eq 0) {
                try {
                    $run.Processes = @(Get-RunProcesses (Get-ProcessTable '') (@($run.Processes)))
                    Save-RunRecord
                } catch {
                }
            }
        }
        $process.WaitForExit()
        # A child that escaped the kill may keep the pipes open; do not wait on it for ever.
        [void][System.Threading.Tasks.Task]::WaitAll($copies, 3000)
        $exitCode = $process.ExitCode
    } finally {
        # However the loop ends (Ctrl-C, a signal, an error), the agent does not outlive it.
        if ($null -ne $process -and -not $process.HasExited) {
            try { Stop-CurrentAgent; [void]$process.WaitForExit(5000) } catch { }
        }
        $out.Dispose()
        $err.Dispose()
        if ($script:ShowLog) { Write-Host (Say '----- AI 日志结束 -----' '----- AI log ends -----') }
    }
    $errText = Complete-AgentLog $Task.LogPath $exitCode
    # The reason a stalled run was stopped ends its log, on a line of its own.
    if ($null -ne $stalled) { Write-LogFile $Task.LogPath ("`n" + $stalled + "`n") -Append }
    return @{ ExitCode = $exitCode; Stage = $stage; Stalled = $stalled; ErrText = $errText }
}

# Adds what the agent wrote on its error output to its log and, when it did not end well, how it
# ended; answers that error output. A log that cannot be written costs the log, not the result.
function Complete-AgentLog([string]$LogPath, [long]$ExitCode) {
    $errPath = $script:CurrentRun.ErrPath
    if ($null -eq $errPath) { return '' }
    $script:CurrentRun.ErrPath = $null
    $errText = ''
    try { $errText = Read-MailboxText $errPath $script:LogCap } catch { }
    if ($null -eq $errText) { $errText = '' }
    if (-not (Test-BlankText $errText)) { Write-LogFile $LogPath $errText -Append }
    try { Remove-MailboxFile $errPath } catch { }
    if ($ExitCode -ne 0) { Write-LogFile $LogPath ("`n" + (Get-AgentEndText $ExitCode $script:OnWindows) + "`n") -Append }
    return $errText
}

# How the agent ended, as its exit code tells. Outside Windows a code above 128 is the signal that
# ended it, as .NET reports such an exit (only the signals numbered alike on Linux and macOS are
# named); Windows has no signals, and a status code there reads in hex.
$script:SignalNames = @{ 1 = 'SIGHUP'; 2 = 'SIGINT'; 3 = 'SIGQUIT'; 4 = 'SIGILL'; 6 = 'SIGABRT'; 8 = 'SIGFPE'
    9 = 'SIGKILL'; 11 = 'SIGSEGV'; 13 = 'SIGPIPE'; 14 = 'SIGALRM'; 15 = 'SIGTERM' }

function Get-AgentEndText([long]$ExitCode, [bool]$Windows) {
    if (-not $Windows -and $ExitCode -gt 128 -and $ExitCode -lt 192) {
        $name = $script:SignalNames[[int]($ExitCode - 128)]
        if ($null -eq $name) { $name = [string]($ExitCode - 128) }
        return '执行器被信号 ' + $name + ' 结束（退出码 ' + $ExitCode + '）。'
    }
    $code = [string]$ExitCode
    if ($Windows -and ($ExitCode -lt 0 -or $ExitCode -gt 65535)) {
        $code = '0x' + ($ExitCode -band [long]4294967295).ToString('X8', [System.Globalization.CultureInfo]::InvariantCulture)
    }
    return '执行器退出，退出码 ' + $code + '。'
}

# The last lines the agent wrote on its error output, each cut to a readable length; the notice Codex
# prints on every run, that it reads its prompt from standard input, tells nothing and is left out.
function Get-LastErrorLines([string]$Text, [int]$Count) {
    $lines = @([regex]::Split($Text, "\r\n|\r|\n") | ForEach-Object { $_.Trim() } |
        Where-Object { $_ -ne '' -and $_ -cne 'Reading additional input from stdin...' })
    if ($lines.Count -gt $Count) { $lines = $lines[($lines.Count - $Count)..($lines.Count - 1)] }
    return @($lines | ForEach-Object { if ($_.Length -gt 300) { $_.Substring(0, 300) + '…' } else { $_ } })
}

# What the summary of a run whose agent failed says: how the agent ended and its last error lines.
function Get-AgentAccount([long]$ExitCode, [string]$ErrText) {
    $text = Get-AgentEndText $ExitCode $script:OnWindows
    $lines = @(Get-LastErrorLines $ErrText 5)
    if ($lines.Count -gt 0) { $text += '最后的错误输出：' + "`n" + ($lines -join "`n") }
    return $text
}

# The session the run's events name ("thread_id" for Codex, "session_id" for Cursor Agent), or ''.
function Get-LoggedSessionId([string]$LogPath) {
    try { $text = Read-MailboxText $LogPath $script:LogCap } catch { return '' }
    if ($null -eq $text) { return '' }
    $match = [regex]::Match($text, '"(?:thread_id|session_id)"\s*:\s*"([^"\\]+)"')
    if (-not $match.Success) { return '' }
    return Get-ResumeSessionId $match.Groups[1].Value
}

function Read-SteerNote([string]$Path) {
    try { return Read-MailboxText $Path $script:RecordCap } catch { return $null }
}

# A steer note the application left for the task reaches the agent when its run ends: one more run
# in the same session with the note as the prompt, into the same log, before the result is written.
# The note goes once handed on (a newer one that replaced it meanwhile gets a run of its own); one
# that comes after the result waits for the task's next run.
function Invoke-SteerRuns($Task, $Outcome) {
    $notePath = Join-Path (Join-Path $Task.Mailbox 'control') ($Task.Id + '.steer')
    while ($Outcome.Stage -eq '') {
        $raw = Read-SteerNote $notePath
        if ($null -eq $raw) { break }
        $session = Get-LoggedSessionId $Task.LogPath
        if ($session -eq '') { $session = $Task.ResumeSessionId }
        # Without a session the note cannot reach this conversation: it stays for the next run.
        if ($session -eq '') { break }
        if (-not (Test-BlankText $raw)) {
            Write-Host ('[steer] ' + $Task.Id + (Say '：收到补充说明，在同一会话中继续执行' ': a steer note came; continuing in the same session'))
            $steer = $Task.Clone()
            $steer.Prompt = $raw.Trim()
            $steer.ResumeSessionId = $session
            $steer.AppendLog = $true
            $Outcome = Invoke-Agent $steer
        }
        if ((Read-SteerNote $notePath) -cne $raw) { continue }
        if (-not (Remove-FileWithRetry $notePath)) { break }
    }
    return $Outcome
}

# ---------------------------------------------------------------- what a worker leaves behind

# What this worker is running, for its successor: a worker killed outright (or whose console closed
# under Windows PowerShell 5.1) runs no cleanup of its own, and the same worker's next start ends the
# processes its record names and settles the task it holds. One record a worker process, so that two
# copies of one worker never read each other's as left behind.
$script:CurrentRun = $null
$script:WorkerSelf = $null

function Get-RunRecordPrefix {
    $key = Get-HeartbeatKey
    if ($key -eq '') { return 'worker.' }
    return 'worker.' + $key + '.'
}

function Get-RunRecordPath {
    return Join-Path $script:MailboxDir ((Get-RunRecordPrefix) + $PID + '.run')
}

# The records of this worker's earlier processes: "worker.<key>.<pid>.run".
function Get-LeftRunRecords {
    $prefix = Get-RunRecordPrefix
    $found = @()
    try {
        foreach ($file in (Get-ChildItem -LiteralPath $script:MailboxDir -File -Filter ($prefix + '*.run') -ErrorAction Stop)) {
            $middle = $file.Name.Substring($prefix.Length, $file.Name.Length - $prefix.Length - 4)
            if ($middle -match '^[0-9]+$' -and $file.FullName -ne (Get-RunRecordPath)) { $found += $file.FullName }
        }
    } catch {
    }
    return $found
}

function ConvertTo-KnownProcesses($Rows) {
    return @($Rows | ForEach-Object { @{ Id = [long]$_.Id; Started = [long]$_.Started } })
}

function Save-RunRecord {
    if ($null -eq $script:WorkerSelf) { return }
    $record = @{ worker = $script:WorkerSelf; boot = (Get-BootId) }
    $run = $script:CurrentRun
    if ($null -ne $run) {
        $record.mailbox = $run.Mailbox
        $record.task = $run.TaskId
        $record.mark = $run.Mark
        $record.processes = @(ConvertTo-KnownProcesses $run.Processes)
        if ($null -ne $run.Outcome) { $record.outcome = $run.Outcome }
    }
    $path = Get-RunRecordPath
    try {
        Write-MailboxFile ($path + '.tmp') (ConvertTo-Json -InputObject $record -Depth 5 -Compress)
        Move-MailboxFile ($path + '.tmp') $path
        Clear-LoopError 'record'
    } catch {
        Write-LoopError 'record' $_
    }
}

function Read-RunRecord([string]$Path) {
    try {
        $text = Read-MailboxText $Path $script:RecordCap
        if ($null -eq $text) { return $null }
        return ConvertFrom-Json -InputObject $text
    } catch {
        return $null
    }
}

function Start-RunRecord {
    $self = Get-ProcessRow $PID
    if ($null -eq $self) { return }
    $script:WorkerSelf = @{ Id = [long]$self.Id; Started = [long]$self.Started }
    Save-RunRecord
}

function Remove-RunRecord {
    $path = Get-RunRecordPath
    foreach ($name in @($path, ($path + '.tmp'))) {
        try { Remove-MailboxFile $name } catch { }
    }
}

# The mailbox a record names when it is one this worker serves, else $null.
function Resolve-RecordMailbox([string]$Mailbox) {
    foreach ($known in (Get-Mailboxes)) {
        if ($known -ceq $Mailbox) { return $known }
    }
    return $null
}

# A task id the worker took from a file name, safe to build paths with.
function Test-TaskIdName([string]$TaskId) {
    return $TaskId -ne '' -and $TaskId -ne '.' -and $TaskId -ne '..' -and $TaskId.IndexOfAny([char[]]@('/', '\', ':')) -lt 0
}

# Ends what earlier processes of this worker left running and settles the tasks they held. A record
# whose worker still runs belongs to another copy of this worker and is left alone, as are the tasks
# it holds; a running copy of this worker's own that no live record holds is settled as well.
function Resolve-LeftRuns {
    $held = @{}
    foreach ($path in (Get-LeftRunRecords)) {
        $record = Read-RunRecord $path
        $sameBoot = $null -ne $record -and [string]$record.boot -eq (Get-BootId)
        if ($sameBoot -and (Test-ProcessAlive $record.worker)) {
            if ($null -ne $record.task) { $held[[string]$record.mailbox + '|' + [string]$record.task] = $true }
            continue
        }
        if ($null -ne $record) {
            $known = @(ConvertTo-KnownProcesses $record.processes)
            $ended = @()
            if ($sameBoot -and ($known.Count -gt 0 -or -not (Test-BlankText ([string]$record.mark)))) {
                $ended = @(Stop-RunProcesses $known ([string]$record.mark))
            }
            $mailbox = Resolve-RecordMailbox ([string]$record.mailbox)
            $taskId = [string]$record.task
            if ($null -ne $mailbox -and (Test-TaskIdName $taskId)) {
                try { Complete-LeftTask $mailbox $taskId $record.outcome $ended.Count } catch { Write-LoopError $taskId $_ }
            }
        }
        try { Remove-MailboxFile $path } catch { Write-LoopError $path $_ }
    }
    if (Test-BlankText $script:WorkerId) { return }
    foreach ($mailbox in (Get-Mailboxes)) {
        $folder = Join-Path $mailbox 'running'
        if (-not (Test-RealFolders $folder)) { continue }
        try { $copies = @(Get-ChildItem -LiteralPath $folder -File -Filter '*.task' -ErrorAction Stop) } catch { continue }
        foreach ($copy in $copies) {
            $taskId = [System.IO.Path]::GetFileNameWithoutExtension($copy.Name)
            if ($held.ContainsKey($mailbox + '|' + $taskId) -or -not (Test-TaskIdName $taskId)) { continue }
            try {
                if ((Read-TaskField $copy.FullName 'worker_id').Trim() -cne $script:WorkerId) { continue }
                Complete-LeftTask $mailbox $taskId $null 0
            } catch {
                Write-LoopError $taskId $_
            }
        }
    }
}

# Settles a task an earlier process of this worker held: its result when that process got as far as
# one, else a failure that says the worker stopped during the run; then its running copy goes.
function Complete-LeftTask([string]$Mailbox, [string]$TaskId, $Outcome, [int]$Ended) {
    $running = Join-Path (Join-Path $Mailbox 'running') ($TaskId + '.task')
    if ((Get-EntryKind $running) -ne 'file') { return }
    $result = Join-Path (Join-Path $Mailbox 'results') ($TaskId + '.result')
    if ((Get-EntryKind $result) -eq 'none') {
        $logPath = Join-Path (Join-Path $Mailbox 'logs') ($TaskId + '.log')
        $prompt = Read-TaskPrompt $running
        $provider = $prompt.Provider
        if ($null -ne $Outcome) {
            $status = [string]$Outcome.status; $summary = [string]$Outcome.summary
            $exitCode = [long]$Outcome.exit_code; $stage = [string]$Outcome.stage; $provider = [string]$Outcome.provider
        } else {
            $status = 'failed'; $summary = $script:LeftRunSummary; $exitCode = 1; $stage = ''
            Write-LogFile $logPath ("`n" + $summary + "`n") -Append
        }
        Prepend-PromptToLog $logPath $prompt.Line
        Write-TaskResult $Mailbox $TaskId $status $summary $logPath $exitCode $provider $stage
        Write-Host ('[' + $status + '] ' + $TaskId + (Say '：上次 Worker 在执行期间退出，已结束其遗留的 ' ': the worker quit during this run last time; ended the ') +
            $Ended + (Say ' 个进程' ' processes it left'))
    }
    Remove-RunningCopy $running
}

# ---------------------------------------------------------------- the task loop

# Session ids reach the agent's command line: only the plain forms the agents issue are passed on.
function Get-ResumeSessionId([string]$Text) {
    $id = $Text.Trim()
    if ($id -match '^[A-Za-z0-9_][A-Za-z0-9._:-]*$') { return $id }
    return ''
}

# The prompt a task file asks for, the worker's prompt line for its log, and the agent it names.
function Read-TaskPrompt([string]$Path) {
    $fields = Read-TaskFields $Path
    $get = { param($Key) if ($fields.ContainsKey($Key)) { return $fields[$Key] } return '' }
    $title = & $get 'title'
    $note = & $get 'note'
    $systemPrompt = & $get 'system_prompt'
    $provider = & $get 'agent_provider'
    $prompt = $title
    if (-not (Test-BlankText $note)) { $prompt = $title + "`n`n" + $note }
    if (-not (Test-BlankText $systemPrompt)) { $prompt = $systemPrompt + "`n`n" + $prompt }
    return @{ Text = $prompt; Line = (Get-PromptLine $title $prompt $provider); Provider = $provider
        ResumeSessionId = (Get-ResumeSessionId (& $get 'resume_session_id')) }
}

function Process-Task($File, [string]$Mailbox) {
    $taskId = [System.IO.Path]::GetFileNameWithoutExtension($File.Name)
    Initialize-MailboxFolders $Mailbox
    $running = Join-Path (Join-Path $Mailbox 'running') ($taskId + '.task')
    $logPath = Join-Path (Join-Path $Mailbox 'logs') ($taskId + '.log')
    # Whom a task over the cap is for cannot be read: the first worker to see it refuses it.
    $tooLarge = $File.Length -gt $script:RecordCap
    if (-not $tooLarge -and -not (Test-BlankText $script:WorkerId)) {
        $target = (Read-TaskField $File.FullName 'worker_id').Trim()
        if ($target -ne '' -and $target -ne $script:WorkerId) { return }
    }
    $runningKind = Get-EntryKind $running
    if ($runningKind -eq 'file') {
        Write-Host ('[skip] ' + $taskId + (Say '：已有执行在进行中，保留这份副本等下一轮' ': a run is already going, keeping this copy for the next round'))
        return
    }
    # No run of the worker leaves a link there.
    if ($runningKind -eq 'link') { Remove-Entry $running }
    elseif ($runningKind -ne 'none') { throw (New-RefusalError $running) }
    # Recorded before the copy moves: whatever this worker takes, its successor finds.
    $script:CurrentRun = @{ Mailbox = $Mailbox; TaskId = $taskId; Running = $running; LogPath = $logPath
        Mark = ''; Process = $null; Processes = @(); ErrPath = $null; Outcome = $null }
    Save-RunRecord
    try {
        Move-Item -LiteralPath $File.FullName -Destination $running
    } catch {
        $script:CurrentRun = $null
        Save-RunRecord
        return
    }
    if ($tooLarge) {
        $reason = '任务文件超过 1 MiB，已拒绝执行。'
        Write-Host ('[failed] ' + $taskId + (Say '：任务文件超过 1 MiB，已拒绝执行' ': the task file is over 1 MiB, refused'))
        Write-LogFile $logPath $reason
        Complete-Task 'failed' $reason 1 '' ''
        return
    }
    $prompt = Read-TaskPrompt $running
    $provider = $prompt.Provider
    $agentKey = 'cursorAgent'
    if ($provider -eq 'codex') { $agentKey = 'codex' }
    if (-not (Test-ProviderReady $agentKey)) {
        $name = 'Cursor Agent'
        if ($agentKey -eq 'codex') { $name = 'Codex' }
        Write-Host ('[failed] ' + $taskId + (Say ('：' + $name + ' 未安装或未登录') (': ' + $name + ' is not installed or not signed in')))
        Write-LogFile $logPath ($name + ' 未就绪，请重启 Worker 并完成安装/登录。')
        Prepend-PromptToLog $logPath $prompt.Line
        Complete-Task 'failed' ($name + ' 未就绪，请重启 Worker 完成安装与登录。') 127 $provider ''
        return
    }
    Write-Host ('[running] ' + $taskId + ' (' + $provider + ')')
    Write-Heartbeat
    $task = @{
        Id = $taskId; Mailbox = $Mailbox; Provider = $agentKey; Prompt = $prompt.Text; LogPath = $logPath
        ResumeSessionId = $prompt.ResumeSessionId
    }
    $stage = ''
    try {
        $outcome = Invoke-SteerRuns $task (Invoke-Agent $task)
        $stage = $outcome.Stage
        $exitCode = $outcome.ExitCode
        if ($stage -ne '') {
            $status = 'interrupted'; $exitCode = 130
            $summary = '已中断本次执行（' + $stage + '），可继续执行或重新排队。'
        } elseif ($null -ne $outcome.Stalled) {
            $status = 'failed'; $summary = $outcome.Stalled
        } elseif ($exitCode -eq 0) {
            $status = 'completed'; $summary = '执行完成'
        } else {
            $status = 'failed'; $summary = Get-AgentAccount $exitCode $outcome.ErrText
        }
    } catch {
        # A stop ends the run in the worker's "finally", which says so.
        if ((Get-StopSignal) -ne '') { throw }
        $status = 'failed'; $exitCode = 1
        $summary = '执行失败：' + $_.Exception.Message
        Write-LogFile $logPath $summary
    }
    Prepend-PromptToLog $logPath $prompt.Line
    Write-Heartbeat
    [void](Remove-FileWithRetry (Join-Path (Join-Path $Mailbox 'control') ($taskId + '.interrupt')))
    Complete-Task $status $summary $exitCode $provider $stage
    Write-Host ('[' + $status + '] ' + $taskId)
}

# Writes the current run's result, then lets its running copy go. The outcome stays with the run
# (and its record) until the result is written, so that a stop meanwhile still writes this one.
function Complete-Task([string]$Status, [string]$Summary, [long]$ExitCode, [string]$Provider, [string]$Stage) {
    $run = $script:CurrentRun
    $run.Outcome = @{ status = $Status; summary = $Summary; exit_code = $ExitCode; provider = $Provider; stage = $Stage }
    Save-RunRecord
    Write-TaskResult $run.Mailbox $run.TaskId $Status $Summary $run.LogPath $ExitCode $Provider $Stage
    Remove-RunningCopy $run.Running
    $script:CurrentRun = $null
    Save-RunRecord
}

# What the worker's words on a run that a stop cut short: how the worker stopped.
function Get-StoppedRunSummary([string]$How) {
    return 'Worker 在执行期间停止（' + $How + '），已结束执行器及其启动的命令。'
}

$script:LeftRunSummary = 'Worker 在执行期间退出，重新启动时已结束本次执行留下的进程。'

# Ends the run a stop cut short and settles its task: its result when the run got as far as one,
# else a failure that says how the worker stopped. The result is tried once: a disk still full leaves
# the copy and the record to the worker's next start. Answers whether the task is settled.
function Stop-CurrentRun([string]$How) {
    $run = $script:CurrentRun
    if ($null -eq $run) { return $true }
    try {
        if ($null -eq $run.Outcome) {
            [void](Stop-RunProcesses $run.Processes $run.Mark)
            $exitCode = 1
            if ($null -ne $run.Process -and $run.Process.WaitForExit(5000)) { $exitCode = $run.Process.ExitCode }
            [void](Complete-AgentLog $run.LogPath $exitCode)
            $summary = Get-StoppedRunSummary $How
            Write-LogFile $run.LogPath ("`n" + $summary + "`n") -Append
            $prompt = Read-TaskPrompt $run.Running
            Prepend-PromptToLog $run.LogPath $prompt.Line
            $run.Outcome = @{ status = 'failed'; summary = $summary; exit_code = $exitCode; provider = $prompt.Provider; stage = '' }
            Save-RunRecord
        }
        $o = $run.Outcome
        Write-TaskResult $run.Mailbox $run.TaskId $o.status $o.summary $run.LogPath $o.exit_code $o.provider $o.stage
        Remove-RunningCopy $run.Running
        $script:CurrentRun = $null
        try { Write-Host ('[' + $o.status + '] ' + $run.TaskId + '：' + $o.summary) } catch { }
        return $true
    } catch {
        return $false
    }
}

# The root mailbox first, then each session mailbox: a todo handed over again to continue its
# agent session waits in the mailbox of that session.
function Get-Mailboxes {
    $mailboxes = @($script:MailboxDir)
    $sessions = Join-Path $script:MailboxDir 'sessions'
    if ((Get-EntryKind $sessions) -eq 'folder') {
        try {
            foreach ($dir in (Get-ChildItem -LiteralPath $sessions -Directory | Sort-Object Name)) {
                # A session folder that is a link leads out of the workspace.
                if (-not ($dir.Attributes -band [System.IO.FileAttributes]::ReparsePoint)) { $mailboxes += $dir.FullName }
            }
        } catch {
        }
    }
    return $mailboxes
}

function Get-InboxTasks([string]$Mailbox) {
    $inbox = Join-Path $Mailbox 'inbox'
    if (-not (Test-RealFolders $inbox)) { return @() }
    try {
        # Regular files only: a FIFO would block the worker's read, a link leads anywhere.
        return @(Get-ChildItem -LiteralPath $inbox -File -Filter '*.task' -ErrorAction Stop |
            Where-Object { $_.Name.EndsWith('.task') -and (Get-EntryKind $_.FullName) -eq 'file' } | Sort-Object LastWriteTimeUtc)
    } catch {
        return @()
    }
}

# One task's trouble never stops the worker. A task that vanished after the listing is skipped;
# any other error is shown, and a copy this worker took is not left in "running".
function Invoke-Task($File, [string]$Mailbox) {
    $key = [System.IO.Path]::GetFileNameWithoutExtension($File.Name)
    try {
        Process-Task $File $Mailbox
        Clear-LoopError $key
    } catch {
        if ((Get-StopSignal) -ne '') { throw }
        if (-not (Test-VanishedError $_.Exception)) { Write-LoopError $key $_ }
    }
    $run = $script:CurrentRun
    if ($null -ne $run) {
        if ($null -ne $run.Process -and -not $run.Process.HasExited) { Stop-CurrentAgent }
        Remove-RunningCopy $run.Running
        $script:CurrentRun = $null
        Save-RunRecord
    }
}

function Start-Worker([object[]]$Arguments) {
    Read-Arguments $Arguments
    Set-Location -LiteralPath $script:WorkspaceDir
    # A mailbox folder the worker may not use is said, and its tasks wait; the rest is served.
    try { Initialize-MailboxFolders $script:MailboxDir } catch { Write-LoopError 'mailbox' $_ }
    Write-MailboxGitIgnore
    # Before anything else, even a start that finds its agent not ready: what an earlier process of
    # this worker left running ends, and the tasks it held leave "running".
    Resolve-LeftRuns
    Ensure-Runtime
    try { Remove-MailboxFile (Get-NotReadyPath) } catch { }
    Start-RunRecord
    Register-StopSignals
    $mode = (Say ' 秒检查一次，Ctrl-C 停止）' ' s, Ctrl-C stops)')
    if ($script:ShowLog) { $mode = (Say ' 秒检查一次，已开启 showlog，Ctrl-C 停止）' ' s, showlog on, Ctrl-C stops)') }
    Write-Host ((Say 'ZIzod Worker 已启动：' 'ZIzod Worker started: ') + $script:WorkspaceDir + (Say '（每 ' ' (checking every ') + $script:IntervalSeconds + $mode)
    # How the worker stopped, for the run it cut short: Ctrl-C skips the "catch".
    $how = 'Ctrl-C'
    try {
        while ($true) {
            Write-Heartbeat
            Remove-PendingDeletes
            foreach ($mailbox in (Get-Mailboxes)) {
                foreach ($file in (Get-InboxTasks $mailbox)) {
                    Invoke-Task $file $mailbox
                    Write-Heartbeat
                }
            }
            Wait-Interval ([int]($script:IntervalSeconds * 1000))
        }
    } catch {
        $how = Get-StopSignal
        if ($how -eq '') { $how = (Get-InnerException $_.Exception).Message }
        throw
    } finally {
        $script:Stopping = $true
        if (Stop-CurrentRun $how) { Remove-RunRecord }
        Remove-Heartbeat
        $script:StopDone.Set()
    }
}

try {
    Start-Worker $args
} catch {
    # Asked to stop by a signal, the worker has said what it did; a console that closed takes no more.
    if ((Get-StopSignal) -ne '') { exit 0 }
    Write-Host $_.Exception.Message
    exit 1
}
