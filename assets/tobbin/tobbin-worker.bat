@echo off
chcp 65001 >nul
setlocal EnableExtensions DisableDelayedExpansion
set "TOBBIN_WORKER_SCRIPT=%~dp0tobbin-worker.ps1"
if not exist "%TOBBIN_WORKER_SCRIPT%" (
  echo 缺少 tobbin-worker.ps1，请在 App 设置中重新启动 Worker。
  exit /b 1
)
powershell -NoProfile -ExecutionPolicy Bypass -File "%TOBBIN_WORKER_SCRIPT%" %*
exit /b %ERRORLEVEL%
