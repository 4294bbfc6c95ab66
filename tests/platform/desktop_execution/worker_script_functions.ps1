# Loads the worker script's functions and settings without starting it, as if it sat in
# $MailboxDir, then dot-sources the test's commands: they call the script's own functions, or
# replace one and start the worker.
param([string]$ScriptPath, [string]$CommandsPath, [string]$MailboxDir)
$ErrorActionPreference = 'Stop'

$parseErrors = $null
$ast = [System.Management.Automation.Language.Parser]::ParseFile($ScriptPath, [ref]$null, [ref]$parseErrors)
if ($parseErrors.Count -gt 0) { throw ('the worker script does not parse: ' + $parseErrors[0]) }
foreach ($statement in $ast.EndBlock.Statements) {
    # The closing try block starts the worker.
    if ($statement -is [System.Management.Automation.Language.TryStatementAst]) { continue }
    # The lines that place the mailbox at the script's own folder are set below instead.
    if ($statement.Extent.Text -match 'PSScriptRoot') { continue }
    . ([scriptblock]::Create($statement.Extent.Text))
}
$script:MailboxDir = $MailboxDir
$script:WorkspaceDir = Split-Path -Parent $MailboxDir

try {
    . $CommandsPath
} catch {
    Write-Host $_.Exception.Message
    exit 1
}
