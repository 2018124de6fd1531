# Thin wrapper: set-up script, then CMake. `make run` starts the demo, `make test` runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
PORT ?= 8080
ADDRESS ?= 127.0.0.1
DB ?= demo.db
JOBS ?= $(shell nproc)

.PHONY: setup build run test unit-asan bench bench-browser clean

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/demo/kav-demo --address $(ADDRESS) --port $(PORT) --db $(DB)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAV_SANITIZE=ON -DKAV_E2E=OFF

# The unit tests again under AddressSanitizer and UBSan.
unit-asan: setup $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest -L unit -j $(JOBS) --output-on-failure

test: build unit-asan
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

$(BENCH_BUILD)/build.ninja:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAV_BENCH=ON

bench: setup $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/*_bench; do echo "== $$b"; $$b; done

# The administration page in Chromium against Django admin's all-users list, in the same run.
bench-browser: setup $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target kav-demo
	node bench/browser/admin_page.js

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD)
