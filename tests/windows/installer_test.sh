#!/usr/bin/env bash
# Checks the Windows packages under wine. The installer: a manifest that asks
# for no administrator rights, a license page, a silent install for all
# users and one for the current user alone, each with the program, its icon
# and version information, the license, notices and read-me, the
# uninstaller, the Start-menu entry and the uninstall registry entry, each
# started once, and each silent uninstall leaving none of it behind. The
# uninstaller carries the message it shows when the user declines the
# elevation it asks for; wine runs every program as an administrator and
# asks no one, so the message box itself only Windows shows. The
# Start-menu entry starts the program in a folder that exists, its own,
# with the user's Documents in place or gone, and the program started so
# opens its dialogs in Documents, or in the home folder without it. The ZIP
# archive: the same documents, and orvanel.exe needs no DLL but Windows' own
# and starts from the unpacked folder.
#
# Usage: tests/windows/installer_test.sh --keyboard-focus KEYBOARD_FOCUS_EXE SETUP_EXE [ZIP]
#   KEYBOARD_FOCUS_EXE: tests/windows/keyboard_focus.cpp, built beside the tests
# Environment: WINEPREFIX (default: a fresh prefix, removed afterwards),
# DISPLAY (default: a virtual screen of its own).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/xsession.sh"
"$here/../../scripts/install-deps" wine wine64 xvfb xauth x11-utils xdotool icoutils unzip binutils-mingw-w64-x86-64 python3 >&2 || exit 1

usage="usage: $0 --keyboard-focus KEYBOARD_FOCUS_EXE SETUP_EXE [ZIP]"
[[ ${1:-} == --keyboard-focus && -n ${2:-} ]] || { echo "$usage" >&2; exit 2; }
keyboard_focus=$(realpath "$2")
shift 2
(($# >= 1 && $# <= 2)) || { echo "$usage" >&2; exit 2; }
setup=$(realpath "$1")
archive=${2:+$(realpath "$2")}

product="Orvanel CSV Editor"
registry_key=Orvanel
vendor="Vellaquin (Tormelind)"
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\'$registry_key

scratch=$(mktemp -d)
cleanup() {
    [[ -n ${documents_put_away:-} ]] && put_documents_back
    [[ -n ${own_prefix:-} ]] && wineserver -k 2>/dev/null
    xsession_stop
    rm -rf "$scratch"
}
trap cleanup EXIT

export WINEDEBUG=-all
# No offer to install Mono or Gecko when the prefix is made: it would wait
# for an answer on the screen.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [[ -z ${DISPLAY:-} ]]; then
    xsession_start 1280x800 || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
fi
if [[ -z ${WINEPREFIX:-} ]]; then
    export WINEPREFIX=$scratch/prefix
    own_prefix=1
fi
wineboot --init >/dev/null 2>&1
wineserver -w

passed=0
failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "PASS: $what"
        passed=$((passed + 1))
    else
        echo "FAIL: $what"
        failed=$((failed + 1))
    fi
}
absent() { ! "$@"; }

# Runs a Windows program to its end, and everything it started: NSIS's
# uninstaller copies itself to the temporary folder and returns at once.
run_windows() {
    wine "$@" </dev/null >/dev/null 2>&1
    local status=$?
    wineserver -w
    return "$status"
}
# A folder of Windows' own (%APPDATA% and the like) as a Unix path.
windows_folder() {
    winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null
}
registry_value() { # KEY [NAME]; without a name, the key's default value
    local query=(/ve) name='\(Default\)'
    [[ $# == 2 ]] && query=(/v "$2") name=$2
    wine reg query "$1" "${query[@]}" 2>/dev/null | tr -d '\r' | sed -nE "s/^ +$name +REG_[A-Z_]+ +(.*)$/\\1/p"
}
registry_key_exists() { wine reg query "$1" >/dev/null 2>&1; }
runs_with_exit_code() { # CODE COMMAND...
    local code=$1 status
    shift
    run_windows "$@"
    status=$?
    echo "  exit code: $status"
    ((status == code))
}

# Output is read whole before grep looks at it: grep -q leaves at the first
# match, and a writer with more to write then fails on the closed pipe,
# which pipefail makes the whole check's result, depending on timing.

# The version of a program, from its version resource.
product_version() {
    wrestool -x --raw --type=16 "$1" 2>/dev/null | strings -el -n 3 | sed -n '/^ProductVersion$/{n;p;q}'
}
has_icon() { grep -q 'group_icon' <<<"$(wrestool -l --type=14 "$1" 2>/dev/null)"; }
# The execution level that a program's manifest asks Windows for.
manifest_level() {
    wrestool -x --raw --type=24 "$1" 2>/dev/null | grep -ao 'requestedExecutionLevel level="[A-Za-z]*"' | cut -d'"' -f2
}
asks_no_administrator_rights() { [[ $(manifest_level "$1") == asInvoker ]]; }
# The uninstaller's texts are in its header, as the installer's are.
says_when_elevation_declined() { python3 "$here/installer_header_holds.py" "$1" "未获得管理员权限，没有卸载任何内容"; }
# The program's own manifest: the rights of whoever starts it, Windows 10
# and 11 among the versions it supports, and scaled per monitor as Qt 5
# scales it.
program_manifest_as_windows_expects() {
    local manifest
    manifest=$(wrestool -x --raw --type=24 --name=1 "$1" 2>/dev/null | tr -d '\r')
    grep -q 'requestedExecutionLevel level="asInvoker"' <<<"$manifest" &&
        grep -q 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' <<<"$manifest" &&
        grep -q '<dpiAware[^>]*>true/pm</dpiAware>' <<<"$manifest" &&
        grep -q '<dpiAwareness[^>]*>PerMonitor</dpiAwareness>' <<<"$manifest"
}
# The license page's text is in the installer's header, with its pages.
shows_license_page() {
    python3 "$here/installer_header_holds.py" "$1" "Permission is hereby granted" &&
        python3 "$here/installer_header_holds.py" "$1" "GNU Lesser General Public License v3"
}
# The documents that go with the program, beside it.
documents_beside() { # FOLDER
    local folder=$1
    grep -q 'MIT License' "$folder/LICENSE.txt" &&
        grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$folder/THIRD-PARTY-NOTICES.txt" &&
        grep -q 'qtbase-opensource-src 5\.15\.8' "$folder/THIRD-PARTY-NOTICES.txt" &&
        grep -q 'mimalloc 2\.0\.9+ds' "$folder/THIRD-PARTY-NOTICES.txt" &&
        ! grep -q '@[A-Z_]*@' "$folder/THIRD-PARTY-NOTICES.txt" "$folder/README.txt" &&
        grep -q '许可证' "$folder/README.txt" && grep -q 'Relinking' "$folder/README.txt"
}
has_version_info() { [[ -n $(product_version "$1") ]]; }
names_the_product() {
    grep -qx "$product" <<<"$(wrestool -x --raw --type=16 "$1" 2>/dev/null | strings -el)"
}
# A shortcut holds its target's path in UTF-16 or in the ANSI code page.
shortcut_points_to() { # LNK WINDOWS_PATH
    grep -Fqi -- "$2" <<<"$(strings -el "$1"; strings "$1")"
}
# The folder a shortcut starts its program in ("Start in"), as written.
shortcut_working_folder() { python3 "$here/shortcut_working_folder.py" "$1"; }
shortcut_starts_in() { # LNK WINDOWS_PATH
    local folder
    folder=$(shortcut_working_folder "$1") || return 1
    echo "  start folder: $folder"
    [[ ${folder,,} == "${2,,}" ]]
}
# That folder as the desktop finds it when the entry is started, variables
# expanded, as a Unix path. Explorer refuses an entry whose folder is missing.
shortcut_start_folder() { # LNK
    local folder
    folder=$(shortcut_working_folder "$1") || return 1
    [[ -n $folder ]] || return 1
    # cmd's echo keeps the quotes that wine puts around a folder with a space.
    winepath -u "$(wine cmd /c echo "$folder" 2>/dev/null | tr -d '\r"')" 2>/dev/null
}
shortcut_start_folder_exists() { # LNK
    local folder
    folder=$(shortcut_start_folder "$1") || return 1
    echo "  start folder: $folder"
    [[ -d $folder ]]
}
only_windows_dlls() {
    local dlls
    dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p')
    echo "  imports: $(tr '\n' ' ' <<<"$dlls")"
    [[ -n $dlls ]] && ! grep -Eiv '^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|imm32|winmm|ws2_32|uxtheme|dwmapi|version|netapi32|userenv|winspool\.drv|shlwapi|setupapi|mpr|msvcrt|wtsapi32|rpcrt4|crypt32|bcrypt|secur32|iphlpapi|dnsapi|d3d9|d3d11|dxgi|opengl32|api-ms-win-[a-z0-9-]+)\.dll$' <<<"$dlls" >/dev/null
}
# Starts the program, waits for its main window, then ends it. The title of
# the window is "OrvanelV<version> by <vendor>".
opens_its_window() { # UNIX_PATH_OF_EXE
    local exe=$1 pid found=1
    (cd "$(dirname "$exe")" && exec wine "$exe" --runtype installer-check </dev/null >"$scratch/stdout" 2>/dev/null) &
    pid=$!
    for _ in $(seq 60); do
        if grep -q '"OrvanelV' <<<"$(xwininfo -root -tree 2>/dev/null)"; then
            found=0
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    wineserver -w
    ((found == 0)) && grep -q '^installer-check' "$scratch/stdout"
}

# Where typed keys go: the foreground window's title and the class of its
# control with the keyboard focus (wine without a window manager leaves the
# X input focus at PointerRoot).
keyboard_focus() { wine "$keyboard_focus" 2>/dev/null; }

# The program's windows on the screen; wine names their X class after the
# executable.
program_window_named() { # NAME
    local id
    for id in $(xdotool search --onlyvisible --class '^orvanel\.exe$' 2>/dev/null); do
        [[ $(xdotool getwindowname "$id" 2>/dev/null) == "$1"* ]] && { echo "$id"; return 0; }
    done
    return 1
}
# Starts the program as its Start-menu entry does, in the entry's start
# folder, then imports a file through the open dialog by its bare name,
# which finds it only where the dialog opened: in FOLDER, the one expected.
dialog_opens_in() { # LNK UNIX_PATH_OF_EXE FOLDER
    local start probe=$3/orvanel-installer-probe-$$.csv expected pid main status=1
    start=$(shortcut_start_folder "$1") && [[ -d $start ]] || { echo "  no start folder: $start"; return 1; }
    printf 'a,b\r\n1,2\r\n' >"$probe"
    expected=$(winepath -w "$probe" 2>/dev/null | tr '\\' '/')
    (cd "$start" && exec wine "$2" --runtype start-menu </dev/null >"$scratch/stdout" 2>/dev/null) &
    pid=$!
    main_window() { program_window_named OrvanelV; }
    context_menu() { find_popup --class '^orvanel\.exe$'; }
    file_dialog() { program_window_named 选取文件; }
    # Its X window can be shown before wine has made it the foreground
    # window; keys typed then go to the main window.
    focus_in_dialog() { [[ $(keyboard_focus) == 选取文件$'\t'Edit ]]; }
    chosen() { grep -Fxqi -- "$expected" <<<"$(tr -d '\r' <"$scratch/stdout")"; }
    if poll 30 main_window >/dev/null; then
        main=$(main_window)
        xdotool mousemove --window "$main" 300 200 click 3
        if poll 10 context_menu >/dev/null; then
            xdotool key Down Return # 导入csv文件, the only entry before a file is loaded
            if ! poll 15 file_dialog >/dev/null; then
                echo "  the file dialog did not appear"
            elif ! poll 15 focus_in_dialog; then
                echo "  the file dialog did not get the keyboard focus (title and focused control: $(keyboard_focus))"
            else
                xdotool type --delay 20 "$(basename "$probe")"
                xdotool key Return
                # A dialog that opened elsewhere finds no such file and stays.
                poll 10 chosen && status=0 || echo "  the dialog did not find $(basename "$probe") in $3"
            fi
        else
            echo "  the context menu did not appear"
        fi
    else
        echo "  the program's window did not appear"
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    wineserver -w
    rm -f "$probe"
    return "$status"
}

# The user's Documents, as Windows names it (a Unix path), put away and
# back: gone, as with OneDrive's folder backup or a redirection policy.
documents_folder() {
    winepath -u "$(registry_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' Personal)" 2>/dev/null
}
# Kept beside it, never in the scratch folder that the end removes.
documents_put_away=""
put_documents_away() {
    documents_put_away=$(documents_folder)
    mv -T "$documents_put_away" "$documents_put_away.away"
}
put_documents_back() {
    [[ -n $documents_put_away ]] || return 0
    mv -T "$documents_put_away.away" "$documents_put_away" && documents_put_away=""
}

# One install and uninstall. SCOPE: machine or user.
install_and_uninstall() {
    local scope=$1 root_key install_dir start_menu other_root switches=(/S)
    if [[ $scope == machine ]]; then
        root_key=HKLM
        other_root=HKCU
        install_dir=$(windows_folder ProgramW6432)/Orvanel
        start_menu=$(windows_folder ProgramData)/Microsoft/Windows/Start\ Menu/Programs
    else
        switches+=(/CurrentUser)
        root_key=HKCU
        other_root=HKLM
        install_dir=$(windows_folder LOCALAPPDATA)/Programs/Orvanel
        start_menu=$(windows_folder APPDATA)/Microsoft/Windows/Start\ Menu/Programs
    fi
    local exe=$install_dir/orvanel.exe uninstaller=$install_dir/Uninstall.exe
    local shortcut="$start_menu/$product/$product.lnk"
    local windows_exe windows_exe_dir other_switches=(/S) other_dir documents home
    if [[ $scope == machine ]]; then
        other_switches+=(/CurrentUser)
        other_dir=$(windows_folder LOCALAPPDATA)/Programs/Orvanel
    else
        other_dir=$(windows_folder ProgramW6432)/Orvanel
    fi
    documents=$(documents_folder)
    home=$(windows_folder USERPROFILE)
    echo "--- install for the $scope: ${switches[*]} into $install_dir"
    # For all users, installed where the installing user's Documents is gone
    # (OneDrive's folder backup): other users' may be gone as well.
    [[ $scope == machine ]] && put_documents_away

    check "$scope: the silent installer succeeds" run_windows "$setup" "${switches[@]}"
    check "$scope: orvanel.exe is installed" test -f "$exe"
    check "$scope: the uninstaller is installed" test -f "$uninstaller"
    check "$scope: orvanel.exe carries the icon" has_icon "$exe"
    check "$scope: orvanel.exe carries version information naming the product" names_the_product "$exe"
    check "$scope: the license, the notices and the read-me are installed beside it" documents_beside "$install_dir"
    check "$scope: the uninstaller asks for no administrator rights of its own" asks_no_administrator_rights "$uninstaller"
    check "$scope: the uninstaller carries the message it shows when its elevation is declined" says_when_elevation_declined "$uninstaller"
    windows_exe=$(winepath -w "$exe" 2>/dev/null)
    windows_exe_dir=${windows_exe%\\orvanel.exe}
    check "$scope: the Start-menu entry \"$product\" is there" test -f "$shortcut"
    check "$scope: the Start-menu entry starts the installed orvanel.exe" shortcut_points_to "$shortcut" "$windows_exe"
    check "$scope: the Start-menu entry starts it in its own folder" shortcut_starts_in "$shortcut" "$windows_exe_dir"
    check "$scope: no folder is left where the other scope would install" absent test -e "$other_dir"
    check "$scope: no folder is left in Documents" absent test -e "$(windows_folder USERPROFILE)/Documents/Orvanel"
    check "$scope: installing for the other scope (${other_switches[*]}) is refused with exit code 2" \
        runs_with_exit_code 2 "$setup" "${other_switches[@]}"
    check "$scope: ... and leaves no second installation" absent test -e "$other_dir"
    check "$scope: the uninstall entry is in $root_key" registry_key_exists "$root_key\\$uninstall_key"
    check "$scope: the install folder is kept under the vendor's key in $root_key" \
        test "$(registry_value "$root_key\\Software\\$vendor\\$registry_key")" = "$windows_exe_dir"
    check "$scope: no uninstall entry in $other_root" absent registry_key_exists "$other_root\\$uninstall_key"
    local display_name display_version uninstall_string
    display_name=$(registry_value "$root_key\\$uninstall_key" DisplayName)
    display_version=$(registry_value "$root_key\\$uninstall_key" DisplayVersion)
    uninstall_string=$(registry_value "$root_key\\$uninstall_key" UninstallString)
    check "$scope: the uninstall entry is named \"$product\" ($display_name)" test "$display_name" = "$product"
    check "$scope: the uninstall entry's version ($display_version) is the program's ($(product_version "$exe"))" \
        test -n "$display_version" -a "$display_version" = "$(product_version "$exe")"
    check "$scope: the uninstall entry runs the installed uninstaller ($uninstall_string)" \
        test "${uninstall_string//\"/}" = "$(winepath -w "$uninstaller" 2>/dev/null)"
    check "$scope: the installed orvanel.exe opens its window" opens_its_window "$exe"
    if [[ $scope == machine ]]; then
        check "$scope: without Documents, the Start-menu entry's start folder exists" shortcut_start_folder_exists "$shortcut"
        check "$scope: ... and started there, orvanel.exe opens its dialogs in the home folder" \
            dialog_opens_in "$shortcut" "$exe" "$home"
        put_documents_back
    else
        check "$scope: started as the Start-menu entry starts it, orvanel.exe opens its dialogs in Documents" \
            dialog_opens_in "$shortcut" "$exe" "$documents"
        # Documents moved after the installation.
        put_documents_away
        check "$scope: without Documents, the Start-menu entry's start folder exists" shortcut_start_folder_exists "$shortcut"
        check "$scope: ... and started there, orvanel.exe opens its dialogs in the home folder" \
            dialog_opens_in "$shortcut" "$exe" "$home"
        put_documents_back
    fi

    check "$scope: the silent uninstaller succeeds" run_windows "$uninstaller" /S
    check "$scope: the program's folder is gone" absent test -e "$install_dir"
    check "$scope: the Start-menu folder is gone" absent test -e "$start_menu/$product"
    check "$scope: the uninstall entry is gone" absent registry_key_exists "$root_key\\$uninstall_key"
    check "$scope: the vendor's registry key is gone" absent registry_key_exists "$root_key\\Software\\$vendor"
}

check "the installer carries the program's icon" has_icon "$setup"
check "the installer's manifest asks for no administrator rights (asInvoker)" asks_no_administrator_rights "$setup"
check "the installer shows the license before it installs" shows_license_page "$setup"
install_and_uninstall machine
install_and_uninstall user

if [[ -n $archive ]]; then
    echo "--- ZIP archive $(basename "$archive")"
    mkdir -p "$scratch/zip"
    unzip -q "$archive" -d "$scratch/zip"
    zip_exe=$(find "$scratch/zip" -name orvanel.exe | head -n 1)
    check "the archive holds orvanel.exe" test -n "$zip_exe"
    if [[ -n $zip_exe ]]; then
        check "the archive's orvanel.exe needs only Windows' own DLLs" only_windows_dlls "$zip_exe"
        check "the archive's orvanel.exe carries the icon" has_icon "$zip_exe"
        check "the archive's orvanel.exe carries a manifest: asInvoker, Windows 10 and 11, per-monitor DPI" \
            program_manifest_as_windows_expects "$zip_exe"
        check "the archive holds the license, the notices and the read-me beside it" documents_beside "$(dirname "$zip_exe")"
        check "the archive's orvanel.exe opens its window" opens_its_window "$zip_exe"
    fi
fi

echo "windows packages: $passed passed, $failed failed"
((failed == 0))
