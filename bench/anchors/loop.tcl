# The anchor loop in Tcl: the same statements as loop.qor, RUNS times (first argument).
proc run {} {
    set i 0; set a 0; set b 0; set n 0; set s abc
    while {$i != 7800} {
        set a [expr {$a + $i * 3 - 1}]
        if {$a > 5000} {set a [expr {$a - 5000}]} else {incr b}
        set n [expr {$n + [string length $s]}]
        incr i
    }
    return "i=$i a=$a b=$b n=$n s=$s"
}
set runs [lindex $argv 0]
for {set r 0} {$r < $runs} {incr r} {set values [run]}
puts $values
