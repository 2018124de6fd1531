# Thin wrapper: set-up script, then CMake. `make run` starts the demo, `make test` runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
PORT ?= 8080
ADDRESS ?= 127.0.0.1
DB ?= demo.db
JOBS ?= $(shell nproc)
# `make install` builds the libraries alone in a tree of their own for this build type.
INSTALL_BUILD_TYPE ?= Release
INSTALL_BUILD ?= build-install-$(INSTALL_BUILD_TYPE)

.PHONY: setup build run test unit-asan fuzz-check fuzz bench bench-browser install clean

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Only what the demo needs.
run: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target kav-demo
	$(BUILD)/demo/kav-demo --address $(ADDRESS) --port $(PORT) --db $(DB)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAV_SANITIZE=ON -DKAV_E2E=OFF

# The unit tests again under AddressSanitizer and UBSan.
unit-asan: setup $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest -L unit -j $(JOBS) --output-on-failure

$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAV_FUZZ=ON

# Every fuzz target for a few seconds over its committed corpus (fuzz/corpus/).
fuzz-check: setup $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target kav_fuzzers -j $(JOBS)
	cd $(FUZZ_BUILD) && ctest -L fuzz -j $(JOBS) --output-on-failure

# The same for FUZZ_SECONDS each; findings are written under $(FUZZ_BUILD)/fuzz/work/.
fuzz: setup $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target kav_fuzzers -j $(JOBS)
	@for f in $(FUZZ_BUILD)/fuzz/*_fuzzer; do n=$$(basename $$f _fuzzer); echo "== $$n"; \
	  fuzz/run-fuzzer.sh $$f fuzz/corpus/$$n $(FUZZ_BUILD)/fuzz/work/$$n $(FUZZ_SECONDS) keep || exit 1; done

test: build unit-asan fuzz-check
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

$(BENCH_BUILD)/build.ninja:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAV_BENCH=ON

bench: setup $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/*_bench; do echo "== $$b"; $$b; done

# The libraries, headers and CMake package under PREFIX, built without the demo, tools and tests.
# Configured every time, so a changed INSTALL_BUILD_TYPE reaches an existing tree.
install: setup
	cmake -S . -B $(INSTALL_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(INSTALL_BUILD_TYPE) \
	  -DKAV_DEMO=OFF -DKAV_TOOLS=OFF -DKAV_TESTS=OFF
	cmake --build $(INSTALL_BUILD) -j $(JOBS)
	cmake --install $(INSTALL_BUILD) --prefix $(PREFIX)

# The administration page in Chromium against Django admin's all-users list, in the same run.
bench-browser: setup $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target kav-demo
	node bench/browser/admin_page.js

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) build-install-*

# One, two and three demo servers behind HAProxy on one PostgreSQL (deploy/local-cluster.sh):
# sign-ins and clicks per second at p99 <= 200 ms, about four minutes.
.PHONY: bench-cluster
bench-cluster: setup $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target kav-demo
	node bench/cluster/cluster_bench.js
