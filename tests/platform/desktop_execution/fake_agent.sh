#!/bin/sh
# Stand-in for the coding agents in tests, installed on PATH as "codex" and as "cursor-agent".
# It speaks the command lines the worker uses and prints each agent's event stream.
#
# Environment:
#   FAKE_AGENT_SIGNED_IN   "0" answers the sign-in probes as signed out (default signed in)
#   FAKE_AGENT_RECORD      folder: each run appends its arguments, NUL-separated and ending with an
#                          empty argument, to "<program>.args", and a prompt read from standard
#                          input, NUL-ended, to "<program>.stdin"; a long run writes "<program>.pids"
# The prompt (last argument; "-" reads it from standard input) picks the behaviour:
#   "fake:fail"    failure with exit code 3      "fake:tools"   tool calls, then success
#   "fake:long"    runs 30 s (for interrupts)    "fake:stderr"  error output, then success
#   "fake:tree"    runs 300 s in a command of a session of its own, and leaves one to init; writes
#                  "<program>.pids": the agent, that command and the one left to init
#   "fake:retry"   (codex) repeats one reconnect notice for ever
#   anything else  success with a final message
program=$(basename "$0")
record() {
    [ -n "$FAKE_AGENT_RECORD" ] || return 0
    for arg in "$@"; do printf '%s\0' "$arg"; done >>"$FAKE_AGENT_RECORD/$program.args"
    printf '\0' >>"$FAKE_AGENT_RECORD/$program.args"
}
signed_in() { [ "${FAKE_AGENT_SIGNED_IN:-1}" != "0" ]; }

long_run() {
    sleep 30 &
    child=$!
    [ -n "$FAKE_AGENT_RECORD" ] && echo "$$ $child" >"$FAKE_AGENT_RECORD/$program.pids"
    wait "$child"
}

# As Codex runs a shell command, in a session of its own, and as a command that leaves a process
# behind when it exits.
tree_run() {
    setsid sleep 300 &
    own=$!
    sh -c 'sleep 301 & echo $! > "$0"' "$FAKE_AGENT_RECORD/$program.orphan"
    echo "$$ $own $(cat "$FAKE_AGENT_RECORD/$program.orphan")" >"$FAKE_AGENT_RECORD/$program.pids.tmp"
    mv "$FAKE_AGENT_RECORD/$program.pids.tmp" "$FAKE_AGENT_RECORD/$program.pids"
    wait "$own"
}

codex_run() {
    session=""
    while [ $# -gt 1 ]; do
        case "$1" in
            -C|--sandbox|-c) shift 2 ;;
            resume) session=$2; shift 2 ;;
            --) shift; break ;;
            *) shift ;;
        esac
    done
    prompt=$1
    if [ "$prompt" = "-" ]; then
        prompt=$(cat)
        [ -n "$FAKE_AGENT_RECORD" ] && printf '%s\0' "$prompt" >>"$FAKE_AGENT_RECORD/$program.stdin"
    fi
    case "$session" in
        unknown*) echo "Error: thread not found: $session" >&2; exit 1 ;;
        "") session="fake-thread-$$" ;;
    esac
    echo "{\"type\":\"thread.started\",\"thread_id\":\"$session\"}"
    echo '{"type":"turn.started"}'
    case "$prompt" in
        *fake:fail*)
            echo '{"type":"error","message":"model refused"}'
            echo '{"type":"turn.failed","error":{"message":"model refused"}}'
            echo "fatal: model refused" >&2
            exit 3 ;;
        *fake:long*) long_run ;;
        *fake:tree*) tree_run ;;
        *fake:retry*)
            while true; do
                echo '{"type":"error","message":"Reconnecting... waiting for network"}'
                sleep 0.3
            done ;;
        *fake:tools*)
            echo '{"type":"item.started","item":{"id":"item_1","type":"command_execution","command":"ls","status":"in_progress"}}'
            echo '{"type":"item.completed","item":{"id":"item_1","type":"command_execution","command":"ls","aggregated_output":"README.md\n","exit_code":0,"status":"completed"}}'
            echo '{"type":"item.completed","item":{"id":"item_2","type":"file_change","changes":[{"path":"a.txt","kind":"add"}],"status":"completed"}}' ;;
        *fake:stderr*) echo "warning: slow network" >&2 ;;
    esac
    echo '{"type":"item.completed","item":{"id":"item_9","type":"agent_message","text":"fake agent done"}}'
    echo '{"type":"turn.completed","usage":{"input_tokens":10,"cached_input_tokens":0,"output_tokens":5}}'
}

cursor_run() {
    session=""
    while [ $# -gt 1 ]; do
        case "$1" in
            --output-format|--workspace) shift 2 ;;
            --resume) session=$2; shift 2 ;;
            --) shift; break ;;
            *) shift ;;
        esac
    done
    prompt=$1
    [ -n "$session" ] || session="fake-chat-$$"
    echo "{\"type\":\"system\",\"subtype\":\"init\",\"session_id\":\"$session\",\"model\":\"fake\"}"
    echo "{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"text\",\"text\":\"prompt\"}]},\"session_id\":\"$session\"}"
    case "$prompt" in
        *fake:fail*) echo "Error: model not allowed" >&2; exit 3 ;;
        *fake:long*) long_run ;;
        *fake:tree*) tree_run ;;
        *fake:tools*)
            echo "{\"type\":\"tool_call\",\"subtype\":\"started\",\"call_id\":\"c1\",\"tool_call\":{\"shellToolCall\":{\"args\":{\"command\":\"ls\"}}},\"session_id\":\"$session\"}"
            echo "{\"type\":\"tool_call\",\"subtype\":\"completed\",\"call_id\":\"c1\",\"tool_call\":{\"shellToolCall\":{\"args\":{\"command\":\"ls\"},\"result\":{\"success\":{\"stdout\":\"README.md\"}}}},\"session_id\":\"$session\"}" ;;
        *fake:stderr*) echo "warning: slow network" >&2 ;;
    esac
    echo "{\"type\":\"assistant\",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":\"fake agent done\"}]},\"session_id\":\"$session\"}"
    echo "{\"type\":\"result\",\"subtype\":\"success\",\"is_error\":false,\"result\":\"fake agent done\",\"session_id\":\"$session\"}"
}

record "$@"
case "$program" in
    codex)
        case "$1" in
            --version) echo "codex-cli 0.0.0-fake" ;;
            login)
                if [ "$2" = "status" ]; then
                    if signed_in; then echo "Logged in using ChatGPT"; else echo "Not logged in"; exit 1; fi
                fi ;;
            exec) shift; codex_run "$@" ;;
            *) echo "fake codex: unknown command $1" >&2; exit 2 ;;
        esac ;;
    *)
        case "$1" in
            status)
                if signed_in; then echo '{"isAuthenticated":true,"email":"fake@example.com"}'
                else echo '{"isAuthenticated":false}'; fi ;;
            login) ;;
            --print) cursor_run "$@" ;;
            *) echo "fake cursor-agent: unknown command $1" >&2; exit 2 ;;
        esac ;;
esac
