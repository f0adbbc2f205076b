# SPDX-License-Identifier: ISC
# Inside the i386 VM: 1000 writes to port 888 through the tool against 1000
# through dd on /dev/port, what a user would otherwise pick.
now() { cut -d' ' -f1 /proc/uptime | tr -d .; } # hundredths of a second

calls=1000
start=$(now)
i=0
while [ $i -lt $calls ]; do ioport 888 $((i & 255)); i=$((i + 1)); done
tool=$(($(now) - start))
start=$(now)
i=0
while [ $i -lt $calls ]; do printf '\132' | dd of=/dev/port bs=1 seek=888 count=1 2>/dev/null; i=$((i + 1)); done
dd=$(($(now) - start))
echo "writes: $calls through ioport in ${tool}0 ms, $calls through dd on /dev/port in ${dd}0 ms"
echo "ratio: ioport / dd = $(awk "BEGIN { printf \"%.2f\", $tool / $dd }")"
