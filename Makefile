# Entry points: `make test`, `make run`, `make bench`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_GEN   = -G Ninja

.PHONY: deps configure build test test-release test-sanitize run bench clean

deps:
	bash scripts/deps.sh

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DORETH_WERROR=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORETH_WERROR=ON -DORETH_SANITIZE=ON -DORETH_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test: test-release test-sanitize

run: build
	./$(BUILD)/oreth-service

bench: build
	bash scripts/deps.sh --bench
	cmake -S . -B $(BUILD) $(CMAKE_GEN)
	cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b; done
	bash bench/load.sh $(BUILD)/oreth-service
	bash bench/space_load.sh $(BUILD)/oreth-service
	bash bench/doc_load.sh $(BUILD)/oreth-service
	bash bench/floor_load.sh $(BUILD)/oreth-service

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
