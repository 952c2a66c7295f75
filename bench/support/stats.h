// Latency figures of a benchmark: samples kept per name, printed as p50 / p99 / max.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zuvo::bench {

// Nearest rank on a sorted copy, so the caller's vector is left unsorted: the index is p·(n−1)
// rounded. With 5 values, p = 0.99 gives 4.46, index 4 (the largest), and p = 0.5 gives index 2.
// An empty vector gives 0.
inline double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  // The min keeps a p above 1 on the last element.
  return values[std::min(at, values.size() - 1)];
}

inline double median(const std::vector<double>& values) { return percentile(values, 0.5); }

inline double total(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum;
}

// Samples in the order their names first appeared.
class Samples {
 public:
  // A name's first sample fixes its place in the printed order, and later samples only append, so
  // each name appears in order_ once.
  void add(const std::string& name, double ms) {
    if (!by_name_.contains(name)) order_.push_back(name);
    by_name_[name].push_back(ms);
  }
  // std::map::at throws std::out_of_range for a name that was never added.
  const std::vector<double>& of(const std::string& name) const { return by_name_.at(name); }
  // The max column is the percentile at 1.0, the last element of the sorted copy.
  void print(const char* title) const {
    std::printf("\n%s\n%-34s %6s %9s %9s %9s\n", title, "", "n", "p50 ms", "p99 ms", "max ms");
    for (const std::string& name : order_) {
      const auto& v = by_name_.at(name);
      std::printf("%-34s %6zu %9.2f %9.2f %9.2f\n", name.c_str(), v.size(), percentile(v, 0.5), percentile(v, 0.99),
                  percentile(v, 1.0));
    }
  }

 private:
  std::vector<std::string> order_;
  std::map<std::string, std::vector<double>> by_name_;
};

}  // namespace zuvo::bench
