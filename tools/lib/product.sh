# The product's facts for the scripts, read from product/Product.h, the one
# place they are written (sourced; needs $root, the project folder).
#   product_fact kUninstallKey    ->  Software\Microsoft\...\Uninstall\VQuonel
product_fact() {
  local value
  value=$(sed -n "s/^constexpr const char\* $1 = \"\(.*\)\";.*/\1/p" "$root/product/Product.h")
  [ -n "$value" ] || { echo "product/Product.h has no text $1" >&2; return 1; }
  printf '%s\n' "${value//\\\\/\\}"
}
