# For tests that pin themselves to two of the CPUs they are given: two CPUs of those this process may run on (the first two; one where it has
# only one), as a taskset list: "5,6".
two_cpus() {
  awk '/^Cpus_allowed_list:/ {
    n = split($2, parts, ","); got = ""; count = 0
    for (i = 1; i <= n && count < 2; i++) {
      if (split(parts[i], range, "-") == 1) range[2] = range[1]
      for (c = range[1]; c <= range[2] && count < 2; c++) { got = got (count ? "," : "") c; count++ }
    }
    print got }' /proc/self/status
}
