#!/bin/sh
# Starts install.sh, which lies beside this script, however this script is
# started: as the desktop starts it, from another folder, or through a link.
#
# Desktops that follow the freedesktop autostart rules ("Autostart Of
# Applications After Mount": GNOME Files, Nemo, Caja) take a medium with
# autorun.sh at its root for software, ask whether to run it, and on "Run"
# run  /bin/sh <medium>/autorun.sh  in the medium's root folder. That needs
# no execute bit, so it works on FAT sticks and on discs without Rock Ridge,
# where no file of the release is executable. Plain POSIX sh, no bash.
#
# Started that way there is no terminal. When install.sh refuses to start
# the installer, the sentence that says why would go to a log nobody reads;
# it is shown in a window instead (show_refusal). With a terminal on any of
# the standard streams nothing changes: install.sh runs as if started itself.

title=QVX-Installer

say() {
    printf 'autorun.sh: %s\n' "$*" >&2
}

# The folder this script really lies in, links followed (as install.sh finds
# its own). The trailing "." keeps a name that ends in a line break whole
# through the command substitution.
unset CDPATH
script=$0
case $script in
*/*) ;;
*) script=./$script ;;
esac
if resolved=$(readlink -f -- "$script" 2>/dev/null && echo .); then
    script=${resolved%?.}
fi
folder=$(cd -P -- "${script%/*}/" 2>/dev/null && pwd -P && echo .) || {
    say "cannot enter the folder of $script"
    exit 1
}
launcher=${folder%?.}/install.sh

if [ -t 0 ] || [ -t 1 ] || [ -t 2 ]; then
    exec /bin/sh "$launcher" "$@"
fi

# What install.sh said about why it refused, its sentence first, without its
# "install.sh: " marks; the pointer to  sh install.sh --details  is for a
# terminal and left out. Nothing when install.sh said nothing of its own.
refusal() {
    grep -q '^install\.sh: ' "$1" || return 0
    sed -e "/^install\.sh: the dynamic loader's own [0-9]* lines:/d" -e 's/^install\.sh: //' "$1" | head -n 12
}

# Shows the text $1 without a terminal, with the first of these the desktop
# has: a dialog from zenity (GNOME's own dialog tool, in its core set); a
# notification through the session bus (gdbus from GLib, which GNOME,
# Cinnamon and MATE all carry, to the notification server each of them runs;
# "critical" keeps it until it is closed); xmessage (X11's own tools).
# A tool that is missing or fails is passed over.
show_refusal() {
    if command -v zenity >/dev/null 2>&1; then
        zenity --error --no-markup --title="$title" --text="$1" >/dev/null 2>&1
        # 0: closed with OK, 1: closed otherwise; higher: it could not show
        [ "$?" -le 1 ] && return 0
    fi
    if command -v gdbus >/dev/null 2>&1; then
        # The body may hold markup: the text's own <, > and & are escaped.
        body=$(printf '%s\n' "$1" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g')
        gdbus call --session --dest org.freedesktop.Notifications \
            --object-path /org/freedesktop/Notifications \
            --method org.freedesktop.Notifications.Notify \
            "$title" 0 dialog-error "$title cannot start" "$body" '[]' "{'urgency': <byte 2>}" 0 \
            >/dev/null 2>&1 && return 0
    fi
    if command -v xmessage >/dev/null 2>&1; then
        # xmessage breaks no lines itself. The text is one argument: only one
        # that starts with "-" could be taken for an option.
        lines=$(printf '%s\n' "$1" | fold -s -w 72)
        case $lines in -*) lines=" $lines" ;; esac
        xmessage -title "$title" -center -buttons OK:0 -default OK "$lines" >/dev/null 2>&1 && return 0
    fi
    return 1
}

# The messages are kept in a file while install.sh (and then the installer)
# runs, and passed on to the standard error output (the session's log) at the
# end. Without a place for that file, install.sh runs as without this script.
messages=$(mktemp "${TMPDIR:-/tmp}/qvx-autorun.XXXXXX" 2>/dev/null) || exec /bin/sh "$launcher" "$@"
trap 'rm -f -- "$messages"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

/bin/sh "$launcher" "$@" 2>"$messages"
status=$?
cat -- "$messages" >&2
if [ "$status" -ne 0 ]; then
    text=$(refusal "$messages")
    [ -n "$text" ] && show_refusal "$text"
fi
exit "$status"
