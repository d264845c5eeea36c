# Reads ThreadSanitizer report files (log_path) and sorts their reports.
#
#   awk -v mode=sites -f tsan-reports.awk FILES…
#     prints the sites of the data races in FILES ("access SITE" lines, and
#     "alloc SITE" and "size N" for the blocks, to read), where a site is the
#     first frame of a stack outside the sanitizer (module+offset for a
#     library without symbols). A report that is not a data race on a block
#     cairo owns fails it.
#   awk -v mode=check -v signature=FILE -f tsan-reports.awk FILES…
#     accepts a data race on a block cairo owns whose every access starts at
#     an access site of the signature, or is the block's own allocation (the
#     sanitizer counts it as a first write), or lost its stack; prints every
#     other report whole, and fails when there is one.
#
# A block is cairo's when the report says cairo allocated it, or when one of
# the racing accesses is cairo's malloc of it or cairo's free of it (a race
# with a free names no allocation; cairo frees only what it owns). The
# block's size and allocation site are not matched: the sanitizer reports a
# race once per pair of sites, so which of cairo's pooled objects a report
# names depends on which came first.

function site_of(line,    s) {
    # "    #2 <null> <null> (libcairo.so.2+0x22774)" -> "libcairo.so.2+0x22774"
    s = line
    sub(/^.*\(/, "", s)
    sub(/\)[ \t]*$/, "", s)
    return s
}

function start_report() {
    in_report = 1; text = ""; kind = ""; section = ""; want_site = 0
    n_access = 0; lost = 0; alloc = ""; size = ""; call = ""; freed = ""
    delete access
}

# Whose block the race is on: the allocation the report names, else the
# malloc among the accesses, else the free.
function owner() {
    if (alloc != "") return alloc
    return freed
}

function end_report(    ok, i) {
    in_report = 0
    if (mode == "sites") {
        if (kind != "data race" || owner() !~ /^libcairo\.so/) {
            printf "%s", text > "/dev/stderr"
            failed = 1
            return
        }
        for (i = 1; i <= n_access; i++) print "access " access[i]
        if (alloc != "") print "alloc " alloc
        if (size != "") print "size " size
        return
    }
    ok = kind == "data race" && owner() ~ /^libcairo\.so/
    for (i = 1; ok && i <= n_access; i++) ok = access[i] == alloc || ("access " access[i]) in known
    if (ok) {
        accepted++
        return
    }
    printf "%s", text
    rejected++
}

BEGIN {
    if (mode == "check") {
        while ((getline line < signature) > 0) known[line] = 1
    }
}

/^WARNING: ThreadSanitizer: / {
    start_report()
    kind = $0
    sub(/^WARNING: ThreadSanitizer: /, "", kind)
    sub(/ \(pid=[0-9]+\).*$/, "", kind)
}

in_report { text = text $0 "\n" }

in_report && /^  [A-Z]/ {
    section = $0
    want_site = 1
    call = ""
    if (section ~ /^  Location is heap block of size /) {
        size = section
        sub(/^  Location is heap block of size /, "", size)
        sub(/ .*$/, "", size)
        want_site = 2
    } else if (section !~ /^  (Previous )?(Atomic )?([Ww]rite|[Rr]ead) of size /) {
        want_site = 0
    }
    next
}

in_report && want_site && /\[failed to restore the stack\]/ { lost++; want_site = 0; next }

# The call the sanitizer caught an access in (malloc, free, memcpy …).
in_report && want_site == 1 && /^    #0 / && /\(libtsan\.so/ { call = $2 }

in_report && want_site && /^    #[0-9]+ / && !/\(libtsan\.so/ {
    if (want_site == 2) {
        alloc = site_of($0)
    } else if (call == "malloc" || call == "calloc" || call == "realloc") {
        # Writing the block as it is made: the allocation, not an access.
        alloc = site_of($0)
    } else {
        access[++n_access] = site_of($0)
        if (call == "free") freed = site_of($0)
    }
    want_site = 0
    next
}

in_report && /^SUMMARY: ThreadSanitizer: / { end_report() }

END {
    if (in_report) end_report()
    if (mode == "check") {
        printf "ThreadSanitizer: %d report(s) of cairo's object pools accepted, %d other report(s)\n", accepted, rejected > "/dev/stderr"
        exit rejected > 0
    }
    exit failed
}
